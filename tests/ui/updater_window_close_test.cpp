// How the window goes: Anuluj, the close command, a failing load, and the
// window services the update run and the OK action call.
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>

#include <QMetaObject>
#include <QSignalSpy>
#include <QWindow>
#include <gmock/gmock.h>

#include "run_error.h"
#include "window_fixture.h"

namespace updater::test {
namespace {

using ::testing::ElementsAre;

// Two cancels are expected because the click cancels by itself and the ordinary unload then
// cancels again; the timer is switched off only in the second part. The label can still be read
// afterwards because the window is hidden, not destroyed.
TEST_F(WindowTest, AnulujBeforeOkStopsTheTimerCancelsAndCloses)
{
    showLoaded();
    QTest::mouseClick(button("cmdAnuluj"), Qt::LeftButton);

    EXPECT_THAT(log, ElementsAre("timer interval 0", "cancel",
                                 // the unload
                                 "cancel", "timer off", "unloaded"));
    EXPECT_EQ(label("lblInfo")->text(), QStringLiteral("Rozłączanie..."));
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->isUnloaded());
}

// Between the cancel and the close, the events the cancelled transfer posted
// are handled (its state changes may still show).
TEST_F(WindowTest, AnulujHandlesPendingEventsBeforeClosing)
{
    showLoaded();
    control.onCancel = [this] {
        control.onCancel = nullptr;
        QMetaObject::invokeMethod(
            qApp, [this] { log.push_back("posted event"); }, Qt::QueuedConnection);
    };
    // click() returns straight into the check below with no event loop in between, so the queued
    // entry can only reach the log if the window handles events while it deals with the click.
    button("cmdAnuluj")->click();

    EXPECT_THAT(log, ElementsAre("timer interval 0", "cancel", "posted event",
                                 "cancel", "timer off", "unloaded"));
}

// The close box, the system menu and Alt+F4 all arrive as a close request from
// the window system: the unload runs directly, with no text and no timer period.
TEST_F(WindowTest, CloseCommandUnloadsWithoutAnyText)
{
    showLoaded();
    // A widget has a window handle only once its native window has been created, here by showing
    // it.
    ASSERT_NE(window->windowHandle(), nullptr);
    // Closing the QWindow instead of the widget takes the same path as a request from the window
    // system.
    window->windowHandle()->close();

    EXPECT_THAT(log, ElementsAre("cancel", "timer off", "unloaded"));
    EXPECT_EQ(label("lblInfo")->text(), QString());
    EXPECT_FALSE(window->isVisible());
}

// The OK action's failure handling closes the window that a click of Anuluj
// inside its wait may have closed already: the unload runs once.
TEST_F(WindowTest, ClosingAgainDoesNotUnloadAgain)
{
    showLoaded();
    // Counts the signal from before the first close, so a second emission by either of the later
    // calls would show.
    QSignalSpy gone(window.get(), &UpdaterWindow::unloaded);
    button("cmdAnuluj")->click();
    window->closeWindow();
    window->close();

    EXPECT_EQ(gone.count(), 1);
    // "timer off" is counted because one unload logs it once, whereas "cancel" appears twice even
    // in a single run through Anuluj.
    EXPECT_EQ(std::count(log.begin(), log.end(), "timer off"), 1) << "the unload steps ran again";
}

// Used both to throw the error and to work out the expected text, so the two cannot drift apart.
RunError settingsMissing()
{
    return RunError(ErrorNumber::FileNotFound, "/opt/klient/updater.ini");
}

// `step` is the startup step that load() runs and that throws; `text` is what the error box must
// then say.
struct LoadFailureCase {
    const char* name;
    std::function<void()> step;
    std::string text;
};

void PrintTo(const LoadFailureCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base next to the one WindowTest already has.
class LoadFailureTest : public WindowTest, public ::testing::WithParamInterface<LoadFailureCase> {};

TEST_P(LoadFailureTest, FailingLoadShowsBladCancelsAndClosesUnshown)
{
    QSignalSpy gone(window.get(), &UpdaterWindow::unloaded);
    // load() must turn the exception into a false result; if it let the exception through, the
    // test would fail at this line.
    EXPECT_FALSE(window->load({1, 3, 10}, GetParam().step));

    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].kind, BoxKind::Error);
    EXPECT_EQ(boxes.shown[0].title, "Błąd");
    EXPECT_EQ(boxes.shown[0].text, GetParam().text);
    EXPECT_EQ(boxes.shown[0].parent, nullptr) << "no box over a window never shown";
    // The box comes before any cleanup. A plain unload logs one cancel, so the first of the two
    // here belongs to the handling of the failure.
    EXPECT_THAT(log, ElementsAre("box Błąd", "cancel", "cancel", "timer off", "unloaded"));
    EXPECT_EQ(gone.count(), 1);
    EXPECT_FALSE(window->isVisible());
}

// A RunError is shown by its description(), while another standard exception is shown by its
// what() text unchanged.
INSTANTIATE_TEST_SUITE_P(
    Failures, LoadFailureTest,
    ::testing::Values(
        // The run-time error's description names the path.
        LoadFailureCase{"RunError", [] { throw settingsMissing(); },
                        settingsMissing().description()},
        LoadFailureCase{"OtherException",
                        [] { throw std::runtime_error("updater.ini: nieznana wartość tls"); },
                        "updater.ini: nieznana wartość tls"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, SuccessfulLoadShowsNoBoxAndRunsTheStartupStepOnce)
{
    int runs = 0;
    EXPECT_TRUE(window->load({1, 3, 10}, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(boxes.shown.empty());
    // An empty log shows that a good load neither cancels a transfer nor touches the poll timer.
    EXPECT_TRUE(log.empty());
}

// `answer` is both what the fake service is told to give and what showBox() must return, so each
// case checks that the answer passes through unaltered.
struct BoxCase {
    const char* name;
    BoxKind kind;
    BoxAnswer answer;
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class ShowBoxTest : public WindowTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(ShowBoxTest, BoxGoesThroughTheServiceOverTheWindow)
{
    showLoaded();
    boxes.answer = GetParam().answer;
    const std::string text = "Plik KLIENT.EXE jest używany.\r\nZamknij program.";
    EXPECT_EQ(window->showBox(GetParam().kind, text, kAppTitle, ""), GetParam().answer);

    ASSERT_EQ(boxes.shown.size(), 1U);
    EXPECT_EQ(boxes.shown[0].kind, GetParam().kind);
    // The CRLF is still there: the window hands the text on as it is, and turning line ends into
    // LF is left to the message box service.
    EXPECT_EQ(boxes.shown[0].text, text);
    EXPECT_EQ(boxes.shown[0].title, "Aktualizacja oprogramowania");
    // Once the window is shown it is the box's parent, unlike the null parent when a load fails.
    EXPECT_EQ(boxes.shown[0].parent, window.get());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ShowBoxTest,
    ::testing::Values(BoxCase{"Error", BoxKind::Error, BoxAnswer::Ok},
                      BoxCase{"Information", BoxKind::Information, BoxAnswer::Ok},
                      BoxCase{"QuestionRetry", BoxKind::RetryCancel, BoxAnswer::Retry},
                      BoxCase{"QuestionCancel", BoxKind::RetryCancel, BoxAnswer::Cancel}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, BoxAfterTheWindowIsGoneThrowsWindowGone)
{
    showLoaded();
    window->closeWindow();
    EXPECT_THROW(window->showBox(BoxKind::Information, "Aktualizacja zakończona", kAppTitle, ""),
                 WindowGone);
    // The window's state is checked before the service is asked, so no box may appear at all.
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowTest, WindowClosedWhileABoxIsOpenThrowsWindowGone)
{
    showLoaded();
    // The service would return Retry, yet showBox() has to throw: a window that went away while
    // the box was open outweighs the answer, and a caller must not retry on its behalf.
    boxes.answer = BoxAnswer::Retry;
    boxes.whileOpen = [this] { window->closeWindow(); };
    EXPECT_THROW(window->showBox(BoxKind::RetryCancel, "Plik jest używany", kAppTitle, ""),
                 WindowGone);
}

TEST_F(WindowTest, LinesShowPolishTextsAsGiven)
{
    showLoaded();
    // The texts go in as UTF-8 bytes. Read as Latin-1, a letter such as Ż, which is two bytes,
    // would show as two wrong characters.
    window->setProgressLine("Aktualizuję plik ŻÓŁW.DLL");
    window->setStatusLine("Nawiązuje połączenie");
    EXPECT_EQ(label("lblInfo")->text(), QStringLiteral("Aktualizuję plik ŻÓŁW.DLL"));
    EXPECT_EQ(label("lbStatus")->text(), QStringLiteral("Nawiązuje połączenie"));
}

TEST_F(WindowTest, ProcessEventsHandlesWhatIsPending)
{
    bool handled = false;
    // A queued call waits in the event queue even when it is made from the same thread, so
    // `handled` stays false until processEvents() below runs it.
    QMetaObject::invokeMethod(
        qApp, [&] { handled = true; }, Qt::QueuedConnection);
    window->processEvents();
    EXPECT_TRUE(handled);
}

}  // namespace
}  // namespace updater::test
