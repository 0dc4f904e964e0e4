// The real message boxes. A short repeating timer finds the open modal box,
// notes what it shows and answers it, so the test never blocks on exec().
#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "polish_qt_texts.h"
#include "qt_message_box_service.h"
#include "window_fixture.h"

namespace updater::test {
namespace {

// What the box looked like when the timer found it.
struct SeenBox {
    // The fields are filled by position in whileBoxIsOpen, so reordering them here means
    // reordering the initialiser there as well.
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    // Stays empty when the box has no default button.
    QString defaultButton;
};

// Runs `act` on the first modal QMessageBox that appears while `show` runs.
std::optional<SeenBox> whileBoxIsOpen(const std::function<void()>& show,
                                      const std::function<void(QMessageBox&)>& act)
{
    // Stays empty when `show` returns before a visible message box was found, which is why callers
    // assert has_value() before they look inside.
    std::optional<SeenBox> seen;
    QTimer finder;
    finder.setInterval(10);
    // The timeout arrives through the event loop that the modal box runs inside show(), so this
    // lambda works while the function is still blocked there. It can capture by reference because
    // `finder` is destroyed before the other locals it uses.
    QObject::connect(&finder, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // No box yet, another kind of modal widget, or a box not yet drawn: the timer keeps
        // running and looks again 10 ms later.
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        // Stopped before `act`, so events handled during `act` cannot enter this lambda again. It
        // also means that `show` may open only one box: nothing would answer a second.
        finder.stop();
        SeenBox s{box->windowTitle(), box->text(), box->textFormat(), box->icon(), {}, {}};
        for (QAbstractButton* button : box->buttons()) {
            s.buttons.append(button->text());
        }
        if (box->defaultButton() != nullptr) {
            s.defaultButton = box->defaultButton()->text();
        }
        // Stored before `act` runs, because `act` ends the box and its widgets may be gone
        // afterwards.
        seen = s;
        act(*box);
    });
    // The timer has to be running before show() is called, since show() blocks for as long as the
    // box is open.
    finder.start();
    show();
    return seen;
}

// Keys are sent to the box itself: that is where the dialog looks for its
// default and escape buttons.
std::function<void(QMessageBox&)> pressKey(Qt::Key key)
{
    // The key is captured by value because the returned function is run long after pressKey has
    // returned.
    return [key](QMessageBox& box) { QTest::keyClick(&box, key); };
}

// Finds the button by its exact visible text, so a changed label fails the test just as a missing
// button does.
std::function<void(QMessageBox&)> clickButton(const QString& text)
{
    return [text](QMessageBox& box) {
        for (QAbstractButton* button : box.buttons()) {
            if (button->text() == text) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
        // The finder timer is already stopped here, so a box left open would hang the test;
        // rejecting it lets show() return and the failure be reported.
        box.reject();
    };
}

// `kind` goes into the service and `act` plays the user; icon, buttons, defaultButton and answer
// are what the test expects to see.
struct RealBoxCase {
    const char* name;
    BoxKind kind;
    QMessageBox::Icon icon;
    QStringList buttons;
    QString defaultButton;
    std::function<void(QMessageBox&)> act;
    BoxAnswer answer;
};

// Makes GoogleTest print the case's name in its messages in place of the raw bytes of the struct.
void PrintTo(const RealBoxCase& c, std::ostream* out) { *out << c.name; }

class QtMessageBoxTest : public ::testing::TestWithParam<RealBoxCase> {};

TEST_P(QtMessageBoxTest, BoxShowsItsKindAndReportsTheButton)
{
    const RealBoxCase& c = GetParam();
    QtMessageBoxService service;
    BoxAnswer answer = BoxAnswer::Ok;
    const auto seen = whileBoxIsOpen(
        [&] {
            answer = service.show(c.kind, "Nie można skasować pliku\r\n/opt/klient/<b>klient.exe</b>",
                                  "Aktualizacja oprogramowania", "", nullptr);
        },
        c.act);

    ASSERT_TRUE(seen.has_value()) << "no box was opened";
    EXPECT_EQ(seen->title, QStringLiteral("Aktualizacja oprogramowania"));
    // The CRLF passed in must come out as a single LF, and the bold tags must still be in the
    // text; the PlainText format checked next keeps them from being read as markup.
    EXPECT_EQ(seen->text, QStringLiteral("Nie można skasować pliku\n/opt/klient/<b>klient.exe</b>"));
    EXPECT_EQ(seen->format, Qt::PlainText);
    EXPECT_EQ(seen->icon, c.icon);
    EXPECT_EQ(seen->buttons, c.buttons);
    EXPECT_EQ(seen->defaultButton, c.defaultButton);
    EXPECT_EQ(answer, c.answer);
}

const QStringList kOk{QStringLiteral("OK")};
// Compared element by element with the box's own list, so the order counts. QtMessageBoxTest
// installs no translator, so these Polish labels must appear without one.
const QStringList kRetryCancel{QStringLiteral("Ponów próbę"), QStringLiteral("Anuluj")};

// With a single button Esc still reports Ok. In the question box Enter takes the default button
// and gives Retry, while Esc, a click on Anuluj and closing the box all give Cancel.
INSTANTIATE_TEST_SUITE_P(
    Boxes, QtMessageBoxTest,
    ::testing::Values(
        RealBoxCase{"ErrorEnter", BoxKind::Error, QMessageBox::Critical, kOk, "OK",
                    pressKey(Qt::Key_Return), BoxAnswer::Ok},
        RealBoxCase{"ErrorEsc", BoxKind::Error, QMessageBox::Critical, kOk, "OK",
                    pressKey(Qt::Key_Escape), BoxAnswer::Ok},
        RealBoxCase{"InformationEnter", BoxKind::Information, QMessageBox::Information, kOk,
                    "OK", pressKey(Qt::Key_Return), BoxAnswer::Ok},
        RealBoxCase{"QuestionEnterIsRetry", BoxKind::RetryCancel, QMessageBox::Question,
                    kRetryCancel, QStringLiteral("Ponów próbę"), pressKey(Qt::Key_Return),
                    BoxAnswer::Retry},
        RealBoxCase{"QuestionEscIsCancel", BoxKind::RetryCancel, QMessageBox::Question,
                    kRetryCancel, QStringLiteral("Ponów próbę"), pressKey(Qt::Key_Escape),
                    BoxAnswer::Cancel},
        RealBoxCase{"QuestionCancelClicked", BoxKind::RetryCancel, QMessageBox::Question,
                    kRetryCancel, QStringLiteral("Ponów próbę"),
                    clickButton(QStringLiteral("Anuluj")), BoxAnswer::Cancel},
        RealBoxCase{"QuestionClosedIsCancel", BoxKind::RetryCancel, QMessageBox::Question,
                    kRetryCancel, QStringLiteral("Ponów próbę"),
                    [](QMessageBox& box) { box.close(); }, BoxAnswer::Cancel}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure box keeps its text and offers the cause behind "Pokaż
// szczegóły…", in Polish once the updater's Qt texts are installed.
TEST(QtMessageBoxDetail, TheCauseIsBehindAPolishDetailsButton)
{
    PolishQtTexts polish;
    // Installing does not pass ownership, so `polish` has to outlive the box that is shown below.
    QApplication::installTranslator(&polish);
    QtMessageBoxService service;
    QString detail;
    QStringList buttons;
    const auto seen = whileBoxIsOpen(
        [&] {
            service.show(BoxKind::Error, "Aktualizacja niemożliwa, brak pliku\r\n/p/upd/info.dat",
                         "Aktualizacja oprogramowania", "Serwer odrzucił logowanie (530).\r\nOdpowiedź serwera: 530 Login incorrect.",
                         nullptr);
        },
        [&](QMessageBox& box) {
            // The detailed text is not part of SeenBox, so it is read here while the box still
            // exists.
            detail = box.detailedText();
            for (QAbstractButton* button : box.buttons())
                buttons.append(button->text());
            // Closes the box without depending on any button's label.
            box.accept();
        });
    // The translator applies to the whole application, so it is taken off as soon as the box is
    // closed, ahead of the assertion that can leave the test early.
    QApplication::removeTranslator(&polish);
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->text.toStdString(), "Aktualizacja niemożliwa, brak pliku\n/p/upd/info.dat");
    EXPECT_EQ(detail.toStdString(), "Serwer odrzucił logowanie (530).\nOdpowiedź serwera: 530 Login incorrect.");
    EXPECT_TRUE(buttons.contains(QStringLiteral("Pokaż szczegóły…"))) << buttons.join(", ").toStdString();
}

// The program is told to end while a real box is open over the window: the box
// goes with the window and the waiting caller learns that the window is gone.
class RealBoxWindowTest : public ::testing::Test {
protected:
    // The declaration order matters: the fakes keep a reference to `log`, and the window is given
    // the three objects above it. Being last, the window is destroyed first, while they all still
    // exist.
    CallLog log;
    FakeTransferControl control{log};
    FakeTransferWait wait{log};
    QtMessageBoxService boxes;
    UpdaterWindow window{control, wait, boxes};
};

TEST_F(RealBoxWindowTest, ClosingTheWindowClosesTheOpenBox)
{
    ASSERT_TRUE(window.load({1, 3, 10}));
    window.showCentred();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    bool threw = false;
    const auto seen = whileBoxIsOpen(
        [&] {
            try {
                // WindowGone is caught inside `show`; if it escaped, whileBoxIsOpen would be
                // unwound and what it saw would be lost.
                window.showBox(BoxKind::RetryCancel, "Plik jest używany", kAppTitle, "");
            } catch (const WindowGone&) {
                threw = true;
            }
        },
        [&](QMessageBox&) { window.closeWindow(); });

    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(threw);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(window.isUnloaded());
}

}  // namespace
}  // namespace updater::test
