// The window as drawn: caption, client size, control rectangles, texts,
// fonts, images and the wrapping of its text lines.
#include <QProgressBar>
#include <QRawFont>
#include <QScreen>

#include "banner_font.h"
#include "updater_version.h"
#include "window_fixture.h"

namespace updater::test {
namespace {

// `caption` is the whole expected title as UTF-8, not just the part that load() adds.
struct CaptionCase {
    UpdaterVersion version;
    const char* caption;
};

void PrintTo(const CaptionCase& c, std::ostream* out) { *out << c.caption; }

class CaptionTest : public WindowTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionTest, LoadAppendsTheVersionToTheCaption)
{
    // Before load() the title carries no version.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Aktualizacja oprogramowania"));
    ASSERT_TRUE(window->load(GetParam().version));
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8(GetParam().caption));
}

// The numbers are written without padding and without a limit on their digits: zeros stay as
// 0.0.0, and 305 is kept whole.
INSTANTIATE_TEST_SUITE_P(
    Versions, CaptionTest,
    ::testing::Values(CaptionCase{{1, 3, 10}, "Aktualizacja oprogramowania 1.3.10"},
                      CaptionCase{{0, 0, 0}, "Aktualizacja oprogramowania 0.0.0"},
                      CaptionCase{{12, 305, 7}, "Aktualizacja oprogramowania 12.305.7"}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in a test name, so 1.3.10 becomes
        // V1_3_10 instead of using the caption.
        const UpdaterVersion& v = info.param.version;
        return "V" + std::to_string(v.major) + "_" + std::to_string(v.minor) + "_" +
               std::to_string(v.revision);
    });

// The program passes the numbers of the generated version header; this release
// must read 1.3.10 (minor 3, not 03; the revision is the fourth part, 10).
TEST_F(WindowTest, ReleaseCaptionComesFromTheProjectVersion)
{
    ASSERT_TRUE(window->load({version::kMajor, version::kMinor, version::kRevision}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Aktualizacja oprogramowania 1.3.10"));
    // The text constant is checked next to the three numbers, so a new release has to change both
    // expectations here.
    EXPECT_STREQ(version::kText, "1.3.10");
}

TEST_F(WindowTest, ClientAreaIsFixedAtItsTwipSize)
{
    showLoaded();
    EXPECT_EQ(window->size(), QSize(368, 205));
    // Equal minimum and maximum sizes are what stop the user from resizing the window. At 15 twips
    // to the pixel, 368 by 205 pixels are 5520 by 3075 twips.
    EXPECT_EQ(window->minimumSize(), QSize(368, 205));
    EXPECT_EQ(window->maximumSize(), QSize(368, 205));

    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
}

TEST_F(WindowTest, ShowsCentredOnTheScreen)
{
    showLoaded();
    const QRect screen = window->screen()->availableGeometry();
    // QRect::center() works in whole pixels, so even and odd sizes can differ by one on each axis.
    // The Manhattan length adds both axes, hence the allowance of 2.
    const QPoint offset = window->geometry().center() - screen.center();
    EXPECT_LE(offset.manhattanLength(), 2) << ::testing::PrintToString(window->geometry());
}

struct RectCase {
    const char* name;
    QRect rect;  // pixels: the twips divided by 15
};

void PrintTo(const RectCase& c, std::ostream* out) { *out << c.name; }

class ControlRectTest : public WindowTest, public ::testing::WithParamInterface<RectCase> {};

TEST_P(ControlRectTest, ControlSitsAtItsConvertedRectangle)
{
    showLoaded();
    const QWidget* widget = child(GetParam().name);
    // Stops here when no child has that name, before the pointer is used.
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), GetParam().rect) << GetParam().name;
}

// Sizes are rounded to the nearest pixel, so 24.8 becomes a height of 25. lbStatus covers rows 88
// to 144 and so shares its last row with lblInfo, which starts at 144; the buttons end at row 200,
// inside the client height of 205.
INSTANTIATE_TEST_SUITE_P(
    Controls, ControlRectTest,
    ::testing::Values(RectCase{"Image1", QRect(8, 8, 142, 39)},
                      RectCase{"Label1", QRect(8, 56, 345, 25)},
                      RectCase{"lbStatus", QRect(8, 88, 345, 57)},
                      RectCase{"lblInfo", QRect(8, 144, 321, 17)},
                      // 372 twips are 24.8 pixels.
                      RectCase{"cmdOK", QRect(160, 176, 97, 25)},
                      RectCase{"cmdAnuluj", QRect(264, 176, 97, 25)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, TextsAfterLoad)
{
    showLoaded();
    EXPECT_EQ(label("Label1")->text(), QStringLiteral("Quenvia aktualizacja programu"));
    EXPECT_EQ(label("lbStatus")->text(), QString());
    EXPECT_EQ(label("lblInfo")->text(), QString());
    EXPECT_EQ(button("cmdOK")->text(), QStringLiteral("OK"));
    EXPECT_EQ(button("cmdAnuluj")->text(), QStringLiteral("Anuluj"));
    // OK has to be enabled, default and focused together for Enter to press it as soon as the
    // window opens.
    EXPECT_TRUE(button("cmdOK")->isDefault());
    EXPECT_TRUE(button("cmdOK")->isEnabled());
    EXPECT_EQ(focusName(), QStringLiteral("cmdOK"));
}

TEST_F(WindowTest, BannerIsBoldAtNineSeventyFivePointsWithEveryPolishLetter)
{
    // Read without loading or showing the window, so the font must already be set when the window
    // is constructed.
    const QFont font = label("Label1")->font();
    EXPECT_TRUE(font.bold());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 9.75);
    // QRawFont stands for the one physical font that was chosen. Ordinary text drawing borrows
    // missing letters from other fonts, which would hide a gap in this one.
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    for (const QChar letter : QStringLiteral("ĄĆĘŁŃÓŚŹŻąćęłńóśźż")) {
        EXPECT_TRUE(raw.supportsCharacter(letter))
            << raw.familyName().toStdString() << " lacks " << QString(letter).toStdString();
    }
}

TEST(BannerFontTest, SkipsFamiliesThatAreNotInstalled)
{
    // DejaVu Sans is one of the build's packages.
    const QFont font = bannerFont({QStringLiteral("No Such Family 1234"), QStringLiteral("DejaVu Sans")});
    // The family is read from the raw font because QFont::family() gives back the name that was
    // asked for, installed or not.
    EXPECT_EQ(QRawFont::fromFont(font).familyName(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(font.bold());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 9.75);
}

TEST(BannerFontTest, FallsBackToTheDefaultSansWhenNoFamilyIsInstalled)
{
    const QFont font = bannerFont({QStringLiteral("No Such Family 1234")});
    // family() reports the requested name, so this holds only if the missing family was dropped
    // from the request. The fallback's own name is not checked because it depends on the machine.
    EXPECT_NE(font.family(), QStringLiteral("No Such Family 1234"));
    EXPECT_TRUE(font.bold());
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 9.75);
}

TEST_F(WindowTest, LogoIsStretchedOverItsRectangle)
{
    const QLabel* image = label("Image1");
    const QPixmap logo = image->pixmap();
    ASSERT_FALSE(logo.isNull()) << "logo resource missing";
    // The pixmap keeps its own 270 by 80 pixels and the label scales it while drawing. In the 142
    // by 39 rectangle the width shrinks by about 1.90 and the height by about 2.05, so the
    // proportions change slightly.
    EXPECT_EQ(logo.size(), QSize(270, 80));
    EXPECT_TRUE(logo.hasAlphaChannel()) << "the logo's background colour is transparent";
    EXPECT_TRUE(image->hasScaledContents());
}

TEST_F(WindowTest, IconHasSixteenAndThirtyTwoPixelImages)
{
    // Lists the sizes the icon really holds, not those it could scale to; further sizes would do
    // no harm.
    const QList<QSize> sizes = window->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
}

// Long lines wrap inside the label and are cut at its bottom edge: the label
// never grows over its neighbours, and the text is never read as markup.
// The status line wraps and is cut at its rectangle; the progress line keeps
// to its one line, a long text shortened in the middle with the whole of it
// in the tooltip.
TEST_F(WindowTest, TheStatusLineWrapsAndTheProgressLineIsShortenedInTheMiddle)
{
    showLoaded();
    const std::string longText =
        "Błąd - 550:Nie można otworzyć pliku na serwerze, ponieważ katalog docelowy nie "
        "istnieje albo konto nie ma do niego uprawnień; sprawdź ustawienia serwera i "
        "spróbuj ponownie za kilka minut, a jeśli błąd się powtarza, zgłoś go "
        "administratorowi systemu <b>pilnie</b>";
    window->setStatusLine(longText);
    const std::string longName = "Pobieram plik DANE\\RAPORTY\\2026\\ZESTAWIENIE_KWARTALNE_SPRZEDAZY_KONCOWE.XLSX";
    window->setProgressLine(longName);
    QApplication::processEvents();

    QLabel* status = label("lbStatus");
    // The label keeps the entire text, and only the drawing is cut off at its edge.
    EXPECT_EQ(status->text(), QString::fromStdString(longText));
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    EXPECT_TRUE(status->wordWrap());
    // heightForWidth() gives the height the wrapped text would need at the label's width. It must
    // exceed the 57 pixels available, or the geometry check at the end would prove nothing about
    // overflow.
    EXPECT_GT(status->heightForWidth(status->width()), status->height()) << "the text should need more lines than fit";

    QLabel* progress = label("lblInfo");
    // Unlike the status line, the label's own text is replaced by the shortened form, so the full
    // line survives only in the tooltip.
    const QString shown = progress->text();
    EXPECT_FALSE(progress->wordWrap());
    EXPECT_EQ(progress->textFormat(), Qt::PlainText);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Pobieram plik"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".XLSX"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("…"))) << shown.toStdString();
    // Measured with the label's own font, the shortened text must fit its 321 pixels.
    EXPECT_LE(progress->fontMetrics().horizontalAdvance(shown), progress->width());
    EXPECT_EQ(progress->toolTip(), QString::fromStdString(longName));

    window->setProgressLine("Analiza wersji");
    EXPECT_EQ(progress->text(), QStringLiteral("Analiza wersji")) << "a short line is shown whole";
    // The tooltip has to be cleared when the new line fits, or it would go on showing the earlier
    // long name.
    EXPECT_EQ(progress->toolTip(), QString());
    // Checked after the long texts were set: these are the same rectangles as in ControlRectTest,
    // so neither label has grown.
    EXPECT_EQ(label("lbStatus")->geometry(), QRect(8, 88, 345, 57));
    EXPECT_EQ(label("lblInfo")->geometry(), QRect(8, 144, 321, 17));
}

// The bar under the progress line: only while archives download, with the
// bytes of the current one and which file of how many.
TEST_F(WindowTest, TheTransferBarShowsTheCurrentArchiveOnlyWhileArchivesDownload)
{
    showLoaded();
    auto* bar = window->findChild<QProgressBar*>(QStringLiteral("barTransfer"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    const QRect buttons = window->findChild<QPushButton*>(QStringLiteral("cmdOK"))->geometry();
    // QRect::bottom() is the last row inside the rectangle: 144 + 17 - 1 = 160 for lblInfo. The
    // buttons start at 176, so the bar has to lie within rows 160 to 175.
    EXPECT_GE(bar->geometry().top(), label("lblInfo")->geometry().bottom()) << "over the progress line";
    EXPECT_LT(bar->geometry().bottom(), buttons.top()) << "over the buttons";

    window->bytesReceived(10, 100);  // the manifest: no bar
    EXPECT_FALSE(bar->isVisible());
    window->setProgressLine("Pobieram plik KLIENT.EXE");
    // The file must be announced before its bytes: the bytesReceived() call above came without a
    // fileStarted() and left the bar hidden.
    window->fileStarted("KLIENT.EXE", 2, 3);
    window->bytesReceived(250, 1000);
    EXPECT_TRUE(bar->isVisible());
    // Only the ratio is compared, which leaves the bar free to use a scale of its own. With 250 of
    // 1000 bytes, four times the value must equal the maximum.
    EXPECT_EQ(bar->value() * 4, bar->maximum()) << "a quarter of the file";
    EXPECT_EQ(bar->toolTip(), QStringLiteral("plik 2 z 3"));
    // The progress line is short enough to be shown whole, so its tooltip carries the file count;
    // downloadsEnded() has to clear it again.
    EXPECT_EQ(label("lblInfo")->toolTip(), QStringLiteral("plik 2 z 3"));

    window->downloadsEnded();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(label("lblInfo")->toolTip(), QString());
}

TEST_F(WindowTest, OnlyTheButtonsTakeTheFocus)
{
    // findChildren() also goes through nested children, so a widget added later is covered. The
    // comparison works both ways: a button that refuses the focus fails just as a label that takes
    // it does.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const bool isButton = qobject_cast<QPushButton*>(widget) != nullptr;
        EXPECT_EQ(widget->focusPolicy() != Qt::NoFocus, isButton)
            << widget->objectName().toStdString();
    }
}

}  // namespace
}  // namespace updater::test
