// How the window goes: Anuluj, the close command, a failing load, and the
// window services the update run and the OK action call.
#include <functional>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>

#include "run_error.h"
#include "window_fixture.h"

namespace updater::test {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::Field;

void click(HWND button)
{
    SendMessageW(button, BM_CLICK, 0, 0);
}

TEST_F(WindowTest, AnulujBeforeOkStopsTheTimerCancelsAndCloses)
{
    showLoaded();
    click(item(id::cmdAnuluj));

    EXPECT_THAT(log, ElementsAre("timer interval 0", "cancel",
                                 // the unload
                                 "cancel", "timer off", "unloaded"));
    EXPECT_EQ(text(id::lblInfo), "Rozłączanie...");
    EXPECT_FALSE(IsWindowVisible(hwnd()));
    EXPECT_TRUE(window->isUnloaded());
}

// Between the cancel and the close, the events the cancelled transfer posted
// are handled (its state changes may still show).
TEST_F(WindowTest, AnulujHandlesPendingEventsBeforeClosing)
{
    showLoaded();
    control.onCancel = [this] {
        control.onCancel = nullptr;
        loop.post([this] { log.push_back("posted event"); });
    };
    click(item(id::cmdAnuluj));

    EXPECT_THAT(log, ElementsAre("timer interval 0", "cancel", "posted event", "cancel", "timer off", "unloaded"));
}

// Anuluj pressed while the OK action waits in the event loop (as it does for
// every transfer): the wait sees the window gone.
TEST_F(WindowTest, AnulujDuringTheOkActionsWaitUnloadsTheWindow)
{
    showLoaded();
    window->setOnOk([this] {
        log.push_back("ok");
        PostMessageW(item(id::cmdAnuluj), BM_CLICK, 0, 0);
        const bool gone = runUntil(loop, [this] { return window->isUnloaded(); });
        log.push_back(gone ? "wait ended: window gone" : "wait ran out");
    });
    click(item(id::cmdOK));

    EXPECT_THAT(log, ElementsAre("ok", "timer interval 0", "cancel", "cancel", "timer off", "unloaded",
                                 "wait ended: window gone"));
}

// The close box, the system menu and Alt+F4 all arrive as the close command:
// the unload runs directly, with no text and no timer period.
struct CloseCase {
    const char* name;
    UINT message;
    WPARAM wParam;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class CloseCommandTest : public WindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseCommandTest, CloseCommandUnloadsWithoutAnyText)
{
    showLoaded();
    SendMessageW(hwnd(), GetParam().message, GetParam().wParam, 0);

    EXPECT_THAT(log, ElementsAre("cancel", "timer off", "unloaded"));
    EXPECT_EQ(text(id::lblInfo), "");
    EXPECT_FALSE(IsWindowVisible(hwnd()));
}

INSTANTIATE_TEST_SUITE_P(Commands, CloseCommandTest,
                         ::testing::Values(CloseCase{"CloseBox", WM_CLOSE, 0},
                                           CloseCase{"SystemMenu", WM_SYSCOMMAND, SC_CLOSE}),
                         [](const auto& info) { return std::string(info.param.name); });

// The OK action's failure handling closes the window that a click of Anuluj
// inside its wait may have closed already: the unload runs once.
TEST_F(WindowTest, ClosingAgainDoesNotUnloadAgain)
{
    showLoaded();
    click(item(id::cmdAnuluj));
    window->closeWindow();
    SendMessageW(hwnd(), WM_CLOSE, 0, 0);

    EXPECT_THAT(log, ElementsAre("timer interval 0", "cancel", "cancel", "timer off", "unloaded"));
}

RunError settingsMissing()
{
    return RunError(ErrorNumber::FileNotFound, "C:\\Program\\updater.ini");
}

struct LoadFailureCase {
    const char* name;
    std::function<void()> step;
    std::string text;
};

void PrintTo(const LoadFailureCase& c, std::ostream* out) { *out << c.name; }

class LoadFailureTest : public WindowTest, public ::testing::WithParamInterface<LoadFailureCase> {};

TEST_P(LoadFailureTest, FailingLoadShowsBladCancelsAndClosesUnshown)
{
    EXPECT_FALSE(window->load({1, 3, 10}, GetParam().step));

    // No owner: a box over a window never shown would stand against nothing.
    EXPECT_THAT(boxes.shown, ElementsAre(AllOf(Field(&ShownBox::kind, BoxKind::Error), Field(&ShownBox::title, "Błąd"),
                                               Field(&ShownBox::text, GetParam().text),
                                               Field(&ShownBox::owner, nullptr))));
    EXPECT_THAT(log, ElementsAre("box Błąd", "cancel", "cancel", "timer off", "unloaded"));
    EXPECT_FALSE(IsWindowVisible(hwnd()));
}

INSTANTIATE_TEST_SUITE_P(
    Failures, LoadFailureTest,
    ::testing::Values(
        // The run-time error's description names the path.
        LoadFailureCase{"RunError", [] { throw settingsMissing(); }, settingsMissing().description()},
        LoadFailureCase{"OtherException", [] { throw std::runtime_error("updater.ini: nieznana wartość tls"); },
                        "updater.ini: nieznana wartość tls"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, SuccessfulLoadShowsNoBoxAndRunsTheStartupStep)
{
    EXPECT_TRUE(window->load({1, 3, 10}, [this] { log.push_back("startup step"); }));
    EXPECT_THAT(log, ElementsAre("startup step"));
}

struct BoxCase {
    const char* name;
    BoxKind kind;
    BoxAnswer answer;
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class ShowBoxTest : public WindowTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(ShowBoxTest, BoxGoesThroughTheServiceOwnedByTheWindow)
{
    showLoaded();
    boxes.answer = GetParam().answer;
    const std::string text = "Plik KLIENT.EXE jest używany.\r\nZamknij program.";
    EXPECT_EQ(window->showBox(GetParam().kind, text, kAppTitle, "Dostęp zabroniony (5)."), GetParam().answer);

    EXPECT_THAT(boxes.shown,
                ElementsAre(AllOf(Field(&ShownBox::kind, GetParam().kind), Field(&ShownBox::text, text),
                                  Field(&ShownBox::title, "Aktualizacja oprogramowania"),
                                  Field(&ShownBox::detail, "Dostęp zabroniony (5)."), Field(&ShownBox::owner, hwnd()))));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ShowBoxTest,
                         ::testing::Values(BoxCase{"Error", BoxKind::Error, BoxAnswer::Ok},
                                           BoxCase{"Information", BoxKind::Information, BoxAnswer::Ok},
                                           BoxCase{"QuestionRetry", BoxKind::RetryCancel, BoxAnswer::Retry},
                                           BoxCase{"QuestionCancel", BoxKind::RetryCancel, BoxAnswer::Cancel}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, BoxAfterTheWindowIsGoneThrowsWindowGone)
{
    showLoaded();
    window->closeWindow();
    EXPECT_THROW(window->showBox(BoxKind::Information, "Aktualizacja zakończona", kAppTitle, ""), WindowGone);
    EXPECT_THAT(boxes.shown, ::testing::IsEmpty());
}

TEST_F(WindowTest, WindowClosedWhileABoxIsOpenClosesItAndThrowsWindowGone)
{
    showLoaded();
    boxes.answer = BoxAnswer::Retry;
    boxes.whileOpen = [this] { window->closeWindow(); };
    EXPECT_THROW(window->showBox(BoxKind::RetryCancel, "Plik jest używany", kAppTitle, ""), WindowGone);
    EXPECT_TRUE(boxes.askedToClose) << "the open box was left open";
}

TEST_F(WindowTest, LinesShowPolishTextsAsGiven)
{
    showLoaded();
    window->setProgressLine("Aktualizuję plik ŻÓŁW.DLL");
    window->setStatusLine("Nawiązuje połączenie & <b>odpowiedz</b>");
    EXPECT_EQ(text(id::lblInfo), "Aktualizuję plik ŻÓŁW.DLL");
    EXPECT_EQ(text(id::lbStatus), "Nawiązuje połączenie & <b>odpowiedz</b>");
}

TEST_F(WindowTest, ProcessEventsHandlesWhatIsPending)
{
    bool handled = false;
    loop.post([&] { handled = true; });
    window->processEvents();
    EXPECT_TRUE(handled);
}

// What the OK action throws cannot pass through the system's call of the
// window: it comes out of the event loop that handled the click.
TEST_F(WindowTest, WhatTheOkActionThrowsComesOutOfTheEventLoop)
{
    showLoaded();
    window->setOnOk([] { throw std::runtime_error("akcja OK nieudana"); });
    PostMessageW(item(id::cmdOK), BM_CLICK, 0, 0);
    EXPECT_THROW(runUntil(loop, [] { return false; }, std::chrono::seconds(5)), std::runtime_error);
}

}  // namespace
}  // namespace updater::test
