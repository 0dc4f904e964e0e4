// The window as drawn: caption, client size, control rectangles at each
// scale, texts, fonts, logo, icon, and the text lines and the transfer bar.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "updater_version.h"
#include "window_fixture.h"
#include "window_fonts.h"

namespace updater::test {
namespace {

using win32::PixelRect;

// Checks the updater window by driving its public calls and then reading the result back through
// Win32 messages and GDI, so the assertions see what the system holds rather than what the window
// class believes. The caption and scale suites run one test body over a table of cases; the other
// tests fix one behaviour each. Most of them call showLoaded() first, because texts, focus and
// rectangles are judged on a loaded, visible window. The scale suite then sends the window a
// change of dots per inch and compares it with the row for that scale. Several other tests use
// literal pixel sizes, which are those of the 96 dpi row.
struct CaptionCase {
    UpdaterVersion version;
    const char* caption;
};

// GoogleTest finds this overload through the namespace of CaptionCase and prints the caption in a
// failure message, instead of the raw bytes of the struct.
void PrintTo(const CaptionCase& c, std::ostream* out) { *out << c.caption; }

class CaptionTest : public WindowTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionTest, LoadAppendsTheVersionToTheCaption)
{
    // The caption is read before load() as well, which proves that the version is added by load()
    // and not at creation. For {1, 3, 10} the text grows by " 1.3.10".
    EXPECT_EQ(text(hwnd()), "Aktualizacja oprogramowania");
    ASSERT_TRUE(window->load(GetParam().version));
    EXPECT_EQ(text(hwnd()), GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, CaptionTest,
    ::testing::Values(CaptionCase{{1, 3, 10}, "Aktualizacja oprogramowania 1.3.10"},
                      CaptionCase{{0, 0, 0}, "Aktualizacja oprogramowania 0.0.0"},
                      CaptionCase{{12, 305, 7}, "Aktualizacja oprogramowania 12.305.7"}),
    [](const auto& info) {
        // Parameter names may hold letters, digits and underscores but no dots, so the parts are
        // joined with underscores: {12, 305, 7} becomes V12_305_7. The names must also differ from
        // case to case.
        const UpdaterVersion& v = info.param.version;
        return "V" + std::to_string(v.major) + "_" + std::to_string(v.minor) + "_" + std::to_string(v.revision);
    });

// The program passes the numbers of the generated version header; this release
// must read 1.3.10 (minor 3, not 03; the revision is the fourth part, 10).
TEST_F(WindowTest, ReleaseCaptionComesFromTheProjectVersion)
{
    // Unlike the table above, this takes the numbers from the header, so raising the project
    // version means changing the expected caption below too.
    ASSERT_TRUE(window->load({version::kMajor, version::kMinor, version::kRevision}));
    EXPECT_EQ(text(hwnd()), "Aktualizacja oprogramowania 1.3.10");
}

TEST_F(WindowTest, ClientAreaIsFixedAtItsTwipSizeWithMinimiseAndCloseBoxes)
{
    showLoaded();
    // An assertion and not an expectation: on a desktop at another scale the literal sizes below
    // mean nothing, so the test stops here. The height follows from 3075 twips: 3075 * 96 / 1440 =
    // 205 pixels.
    ASSERT_EQ(window->dpi(), 96U) << "these sizes are those of 100 %";
    EXPECT_EQ(clientArea(), (PixelRect{0, 0, 368, 205}));

    const LONG_PTR style = GetWindowLongPtrW(hwnd(), GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU) << "no close box";
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "the border lets the window be resized";
}

TEST_F(WindowTest, ShowsCentredOnTheMainMonitor)
{
    showLoaded();
    // cbSize must be set before the call, since GetMonitorInfoW uses it to tell which structure it
    // was given.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT frame{};
    GetWindowRect(hwnd(), &frame);
    const RECT& area = monitor.rcWork;
    // left + right is twice the centre, which avoids halving odd sums. A difference of up to 2
    // therefore allows the centre to be one pixel off, as rounding needs when the free space is
    // odd. The work area is used, so the taskbar does not count as part of the monitor.
    EXPECT_LE(std::abs((frame.left + frame.right) - (area.left + area.right)), 2);
    EXPECT_LE(std::abs((frame.top + frame.bottom) - (area.top + area.bottom)), 2);
}

// The rectangles of the controls at one scale, in pixels: the twips converted
// at 96, 120, 144 and 192 dots per inch.
struct ScaleCase {
    unsigned dpi;
    PixelRect client;
    PixelRect image1, label1, lbStatus, lblInfo, barTransfer, cmdOK, cmdAnuluj;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.dpi << " dpi"; }

// Each value is twips * dpi / 1440, rounded to the nearest pixel, and is converted from the twips
// anew, not from the 96 dpi pixels. The button height shows the difference: 372 twips give 25, 31,
// 37 and 50 pixels, while doubling the rounded 25 would give 50 but scaling it by 1.5 would give
// 38 instead of 37.
const ScaleCase kScales[] = {
    // 372 twips are 24.8 pixels at 96 dots per inch.
    {96, {0, 0, 368, 205}, {8, 8, 142, 39}, {8, 56, 345, 25}, {8, 88, 345, 57}, {8, 144, 321, 17},
     {8, 164, 321, 8}, {160, 176, 97, 25}, {264, 176, 97, 25}},
    {120, {0, 0, 460, 256}, {10, 10, 178, 49}, {10, 70, 431, 31}, {10, 110, 431, 71}, {10, 180, 401, 21},
     {10, 205, 401, 10}, {200, 220, 121, 31}, {330, 220, 121, 31}},
    // 3075 twips are 307.5 pixels at 144: a half pixel goes up.
    {144, {0, 0, 552, 308}, {12, 12, 213, 59}, {12, 84, 518, 38}, {12, 132, 518, 86}, {12, 216, 482, 26},
     {12, 246, 482, 12}, {240, 264, 146, 37}, {396, 264, 146, 37}},
    {192, {0, 0, 736, 410}, {16, 16, 284, 78}, {16, 112, 690, 50}, {16, 176, 690, 114}, {16, 288, 642, 34},
     {16, 328, 642, 16}, {320, 352, 194, 50}, {528, 352, 194, 50}},
};

class ScaleTest : public WindowTest, public ::testing::WithParamInterface<ScaleCase> {
protected:
    // What the system does when the window moves onto a monitor of another
    // scale.
    void moveToScale(unsigned dpi)
    {
        // A window already at the wanted scale gets no message, so that case checks the layout
        // made at creation, while the others check the one made by the change.
        if (dpi == window->dpi())
            return;
        RECT suggested{};
        GetWindowRect(hwnd(), &suggested);
        // Both words of wParam carry the scale, one for each axis. The suggested rectangle is the
        // present frame, left unscaled, so a window that simply took over its size would fail the
        // frame comparison in the test below.
        SendMessageW(hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    }

    // The frame the window needs around `client` at `dpi`.
    SIZE frameAround(const PixelRect& client, unsigned dpi) const
    {
        RECT frame{0, 0, client.width, client.height};
        // The rectangle starts at the client size and grows outwards by the borders and caption,
        // so left and top turn negative and the size has to be taken as a difference. The styles
        // are read from the live window, which keeps this right if they change; FALSE says that
        // there is no menu bar.
        AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd(), GWL_STYLE)), FALSE,
                                 static_cast<DWORD>(GetWindowLongPtrW(hwnd(), GWL_EXSTYLE)), dpi);
        return {frame.right - frame.left, frame.bottom - frame.top};
    }
};

TEST_P(ScaleTest, ControlsSitAtTheirTwipsConvertedAtTheMonitorsScale)
{
    const ScaleCase& c = GetParam();
    showLoaded();
    moveToScale(c.dpi);
    // Guards the comparisons below: if the window had not taken over the scale, each rectangle
    // would fail for the same reason.
    ASSERT_EQ(window->dpi(), c.dpi);

    EXPECT_EQ(rect(id::Image1), c.image1);
    EXPECT_EQ(rect(id::Label1), c.label1);
    EXPECT_EQ(rect(id::lbStatus), c.lbStatus);
    EXPECT_EQ(rect(id::lblInfo), c.lblInfo);
    EXPECT_EQ(rect(id::barTransfer), c.barTransfer);
    EXPECT_EQ(rect(id::cmdOK), c.cmdOK);
    EXPECT_EQ(rect(id::cmdAnuluj), c.cmdAnuluj);

    RECT frame{};
    GetWindowRect(hwnd(), &frame);
    const SIZE expected = frameAround(c.client, c.dpi);
    EXPECT_EQ(frame.right - frame.left, expected.cx) << "the window is not its client area at " << c.dpi;
    EXPECT_EQ(frame.bottom - frame.top, expected.cy) << "the window is not its client area at " << c.dpi;
    SIZE asked{};
    // The system asks this question before it changes the scale, to learn the size the window
    // wants. The answer must agree with the frame the window really takes, so both are compared
    // with the same expected size. It starts at zero, so an answer that was not filled in does not
    // match.
    SendMessageW(hwnd(), WM_GETDPISCALEDSIZE, c.dpi, reinterpret_cast<LPARAM>(&asked));
    EXPECT_EQ(asked.cx, expected.cx);
    EXPECT_EQ(asked.cy, expected.cy);
}

// Fonts, logo and icons are drawn anew for the scale, never stretched from
// those of another.
TEST_P(ScaleTest, FontsLogoAndIconsAreDrawnForTheScale)
{
    const ScaleCase& c = GetParam();
    showLoaded();
    moveToScale(c.dpi);

    LOGFONTW banner{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(item(id::Label1), WM_GETFONT, 0, 0)), sizeof banner, &banner);
    // 975 is the size in hundredths of a point and 7200 is 72 points per inch times 100. At 96 dpi
    // this gives 13, and at 144 dpi 19.5, which MulDiv rounds to 20. The minus sign makes the
    // height that of the characters, without internal leading.
    EXPECT_EQ(banner.lfHeight, -MulDiv(975, static_cast<int>(c.dpi), 7200)) << "not 9.75 points";

    LOGFONTW own{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(item(id::cmdOK), WM_GETFONT, 0, 0)), sizeof own, &own);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    // The metrics are asked for at the scale of the case, because the plain call would not answer
    // for c.dpi.
    ASSERT_TRUE(SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, c.dpi));
    EXPECT_EQ(own.lfHeight, metrics.lfMessageFont.lfHeight) << "not the message font of " << c.dpi;

    BITMAP logo{};
    // STM_GETIMAGE hands out the bitmap the control is showing, not a copy, so the test must not
    // delete it.
    const auto bitmap = reinterpret_cast<HBITMAP>(SendMessageW(item(id::Image1), STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(bitmap, nullptr) << "no logo";
    GetObjectW(bitmap, sizeof logo, &logo);
    EXPECT_EQ(logo.bmWidth, c.image1.width);
    EXPECT_EQ(logo.bmHeight, c.image1.height);

    // Measures an icon through its bitmap, as an icon handle has no size to ask for. A missing
    // icon gives 0, which cannot equal a system icon width.
    const auto iconWidth = [](HICON icon) {
        ICONINFO info{};
        BITMAP image{};
        if (icon == nullptr || !GetIconInfo(icon, &info))
            return 0;
        // A black and white icon has no colour bitmap, so the mask stands in; its height is
        // doubled there, but its width is that of the icon.
        GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof image, &image);
        // GetIconInfo creates both bitmaps for the caller, who has to delete them. Deleting a null
        // colour handle just fails without effect.
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        return static_cast<int>(image.bmWidth);
    };
    EXPECT_EQ(iconWidth(reinterpret_cast<HICON>(SendMessageW(hwnd(), WM_GETICON, ICON_BIG, 0))),
              GetSystemMetricsForDpi(SM_CXICON, c.dpi));
    EXPECT_EQ(iconWidth(reinterpret_cast<HICON>(SendMessageW(hwnd(), WM_GETICON, ICON_SMALL, 0))),
              GetSystemMetricsForDpi(SM_CXSMICON, c.dpi));
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaleTest, ::testing::ValuesIn(kScales),
                         [](const auto& info) { return "Dpi" + std::to_string(info.param.dpi); });

TEST_F(WindowTest, TextsAfterLoad)
{
    showLoaded();
    EXPECT_EQ(text(id::Label1), "Quenvia aktualizacja programu");
    EXPECT_EQ(text(id::lbStatus), "");
    EXPECT_EQ(text(id::lblInfo), "");
    EXPECT_EQ(text(id::cmdOK), "OK");
    EXPECT_EQ(text(id::cmdAnuluj), "Anuluj");
    // The reply carries the id in its low word and a flag in the high word, so comparing the whole
    // value with the id would fail.
    EXPECT_EQ(LOWORD(SendMessageW(hwnd(), DM_GETDEFID, 0, 0)), id::cmdOK) << "OK is not the default button";
    EXPECT_TRUE(IsWindowEnabled(item(id::cmdOK)));
    EXPECT_EQ(focusId(), id::cmdOK);
}

TEST_F(WindowTest, OnlyTheButtonsAreTabStops)
{
    // Walks the direct children of the window as siblings. Nothing needs to be loaded, since the
    // styles are there from the creation of the controls.
    for (HWND child = GetWindow(hwnd(), GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t windowClass[64] = {};
        GetClassNameW(child, windowClass, 64);
        const bool isButton = lstrcmpiW(windowClass, L"Button") == 0;
        const bool tabStop = (GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) != 0;
        // Comparing the two flags checks both directions: a label that takes the focus fails, and
        // so does a button that Tab skips.
        EXPECT_EQ(tabStop, isButton) << "control " << GetDlgCtrlID(child);
    }
}

// Whether every Polish letter has a glyph of the font's own.
bool coversPolish(HFONT font, std::string& face)
{
    // The screen's device context serves for measuring and nothing is drawn on it. The font must
    // be selected first, because the calls below answer for the selected font.
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font);
    wchar_t name[LF_FACESIZE] = {};
    // Reads the name of the face that was really chosen, which can differ from the one asked for,
    // so a failure names the right font.
    GetTextFaceW(screen, LF_FACESIZE, name);
    face = win32::fromWide(name);
    const std::wstring letters = L"ĄĆĘŁŃÓŚŹŻąćęłńóśźż";
    std::vector<WORD> glyphs(letters.size());
    // With this flag a character the font lacks is reported as 0xFFFF. The call does not look into
    // substitute fonts, so a letter that would be drawn from another family still counts as
    // missing.
    const bool read = GetGlyphIndicesW(screen, letters.c_str(), static_cast<int>(letters.size()), glyphs.data(),
                                       GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR;
    // The old font goes back before the context is released, so the caller's font is no longer
    // selected anywhere.
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return read && std::find(glyphs.begin(), glyphs.end(), 0xFFFF) == glyphs.end();
}

TEST_F(WindowTest, BannerIsBoldCentralEuropeanWithEveryPolishLetter)
{
    const auto font = reinterpret_cast<HFONT>(SendMessageW(item(id::Label1), WM_GETFONT, 0, 0));
    LOGFONTW banner{};
    ASSERT_NE(GetObjectW(font, sizeof banner, &banner), 0) << "the banner has no font of its own";
    EXPECT_GE(banner.lfWeight, FW_BOLD);
    EXPECT_EQ(banner.lfCharSet, EASTEUROPE_CHARSET);
    EXPECT_EQ(banner.lfHeight, -13) << "9.75 points at 96 dots per inch";
    std::string face;
    EXPECT_TRUE(coversPolish(font, face)) << face << " lacks Polish letters";
}

// A family installed here with Central European characters that can be
// drawn at any size.
std::wstring someScalableFace()
{
    struct Found {
        std::wstring face;
    } found;
    // With no face name given, the enumeration goes through the installed families that offer the
    // requested character set.
    LOGFONTW any{};
    any.lfCharSet = EASTEUROPE_CHARSET;
    const HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(
        screen, &any,
        [](const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM result) -> int {
            // Returning 1 goes on to the next family and 0 ends the search at the first match.
            // Raster fonts exist in fixed sizes, and names starting with @ are the variants for
            // vertical text.
            if ((type & RASTER_FONTTYPE) != 0 || font->lfFaceName[0] == L'@')
                return 1;
            // The callback is a plain function pointer and cannot capture, so the result travels
            // through the LPARAM.
            reinterpret_cast<Found*>(result)->face = font->lfFaceName;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found.face;
}

TEST(BannerFontTest, SkipsFamiliesThatAreNotInstalled)
{
    const std::wstring installed = someScalableFace();
    ASSERT_FALSE(installed.empty()) << "no font here has Central European characters";
    // The missing family comes first in the list, so a result equal to the second shows that the
    // search moved on. Two scales are tried because the choice is made for a given dpi.
    EXPECT_EQ(win32::bannerFace({L"No Such Family 1234", installed}, 96), installed);
    EXPECT_EQ(win32::bannerFace({L"No Such Family 1234", installed}, 192), installed);
}

TEST(BannerFontTest, FallsBackToTheSystemsChoiceWhenNoFamilyIsInstalled)
{
    EXPECT_EQ(win32::bannerFace({L"No Such Family 1234"}, 96), L"");
    // Even with no usable family a font must be made, with weight, height and character set as
    // usual; the system then picks a face by those.
    const win32::FontHandle font = win32::bannerFont(96, {L"No Such Family 1234"});
    LOGFONTW banner{};
    ASSERT_NE(GetObjectW(font.get(), sizeof banner, &banner), 0);
    EXPECT_GE(banner.lfWeight, FW_BOLD);
    EXPECT_EQ(banner.lfHeight, -13);
    EXPECT_EQ(banner.lfCharSet, EASTEUROPE_CHARSET);
}

// The logo's transparent colour shows the window's background; the rest of
// it is drawn.
TEST_F(WindowTest, LogoIsStretchedOverItsRectangleOnTheWindowsBackground)
{
    showLoaded();
    const auto bitmap = reinterpret_cast<HBITMAP>(SendMessageW(item(id::Image1), STM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_NE(bitmap, nullptr) << "no logo";
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    const COLORREF background = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(GetPixel(memory, 0, 0), background) << "the transparent corner";
    bool drawn = false;
    // Looks for a single pixel that differs from the background and stops at the first. The limits
    // are the logo's 142 by 39 pixels at 96 dpi.
    for (int y = 0; y < 39 && !drawn; ++y)
        for (int x = 0; x < 142 && !drawn; ++x)
            drawn = GetPixel(memory, x, y) != background;
    EXPECT_TRUE(drawn) << "the logo shows nothing";
    // A bitmap can be selected into one device context at a time, so the control's own is released
    // before the context is deleted.
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

// Long lines wrap inside the status line and are cut at its bottom edge; the
// progress line keeps to its one line, a long text shortened in the middle
// with the whole of it in the tooltip. Neither line grows over its
// neighbours.
TEST_F(WindowTest, TheStatusLineWrapsAndTheProgressLineIsShortenedInTheMiddle)
{
    showLoaded();
    // The markup and the ampersand at the end must come back unchanged: the line shows plain text,
    // with no tags or shortcut underlines interpreted.
    const std::string longText =
        "Błąd - 550:Nie można otworzyć pliku na serwerze, ponieważ katalog docelowy nie "
        "istnieje albo konto nie ma do niego uprawnień; sprawdź ustawienia serwera i "
        "spróbuj ponownie za kilka minut, a jeśli błąd się powtarza, zgłoś go "
        "administratorowi systemu <b>pilnie</b> & szybko";
    window->setStatusLine(longText);
    const std::string longName =
        "Pobieram plik DANE\\RAPORTY\\2026\\ZESTAWIENIE_KWARTALNE_SPRZEDAZY_KONCOWE.XLSX";
    window->setProgressLine(longName);
    loop.processEvents(std::chrono::milliseconds(0));

    const HWND status = item(id::lbStatus);
    EXPECT_EQ(text(status), longText);
    const auto font = reinterpret_cast<HFONT>(SendMessageW(status, WM_GETFONT, 0, 0));
    const HDC screen = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(screen, font);
    // DT_CALCRECT draws nothing; it keeps the given width and writes the height the wrapped text
    // needs into bottom. This proves that the sample really overflows, without which the unchanged
    // rectangles checked at the end would say little.
    RECT needed{0, 0, rect(id::lbStatus).width, 0};
    const std::wstring wide = win32::toWide(longText);
    DrawTextW(screen, wide.c_str(), static_cast<int>(wide.size()), &needed,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    EXPECT_GT(needed.bottom, rect(id::lbStatus).height) << "the text should need more lines than fit";

    const std::string shown = text(id::lblInfo);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The beginning and the extension survive, and the cut falls between them.
    EXPECT_EQ(shown.rfind("Pobieram plik", 0), 0U) << shown;
    EXPECT_TRUE(shown.ends_with(".XLSX")) << shown;
    EXPECT_NE(shown.find("…"), std::string::npos) << shown;
    const std::wstring shownWide = win32::toWide(shown);
    SIZE width{};
    GetTextExtentPoint32W(screen, shownWide.c_str(), static_cast<int>(shownWide.size()), &width);
    EXPECT_LE(width.cx, rect(id::lblInfo).width) << "the shortened line is still too long";
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(win32::fromWide(window->toolTipText(id::lblInfo)), longName);

    window->setProgressLine("Analiza wersji");
    EXPECT_EQ(text(id::lblInfo), "Analiza wersji") << "a short line is shown whole";
    EXPECT_EQ(window->toolTipText(id::lblInfo), L"");
    // Both rectangles are those of the 96 dpi row, so neither the long texts nor the short one
    // moved or resized a line.
    EXPECT_EQ(rect(id::lbStatus), (PixelRect{8, 88, 345, 57}));
    EXPECT_EQ(rect(id::lblInfo), (PixelRect{8, 144, 321, 17}));
}

// The bar under the progress line: only while archives download, with the
// bytes of the current one and which file of how many.
TEST_F(WindowTest, TheTransferBarShowsTheCurrentArchiveOnlyWhileArchivesDownload)
{
    showLoaded();
    const HWND bar = item(id::barTransfer);
    EXPECT_FALSE(IsWindowVisible(bar));
    // At 96 dpi the progress line ends at 144 + 17 = 161, the bar runs from 164 to 172 and the
    // buttons start at 176.
    EXPECT_GE(rect(id::barTransfer).top, rect(id::lblInfo).top + rect(id::lblInfo).height) << "over the progress line";
    EXPECT_LT(rect(id::barTransfer).top + rect(id::barTransfer).height, rect(id::cmdOK).top) << "over the buttons";

    window->bytesReceived(10, 100);  // the manifest: no bar
    EXPECT_FALSE(IsWindowVisible(bar));
    window->setProgressLine("Pobieram plik KLIENT.EXE");
    // Starting a file is what shows the bar. Its size is not known yet, hence the marquee style
    // until the first bytesReceived() with a total.
    window->fileStarted("KLIENT.EXE", 2, 3);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_TRUE(GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE) << "no busy bar while the size is unknown";
    window->bytesReceived(250, 1000);
    EXPECT_FALSE(GetWindowLongPtrW(bar, GWL_STYLE) & PBS_MARQUEE);
    // PBM_GETRANGE with FALSE returns the upper limit. Comparing four times the position with it
    // keeps the test free of the range the bar uses: 250 of 1000 would be 25 in a range up to 100.
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0) * 4, SendMessageW(bar, PBM_GETRANGE, FALSE, 0))
        << "a quarter of the file";
    EXPECT_EQ(window->toolTipText(id::barTransfer), L"plik 2 z 3");
    EXPECT_EQ(window->toolTipText(id::lblInfo), L"plik 2 z 3");

    window->downloadsEnded();
    EXPECT_FALSE(IsWindowVisible(bar));
    EXPECT_EQ(window->toolTipText(id::lblInfo), L"");
}

}  // namespace
}  // namespace updater::test
