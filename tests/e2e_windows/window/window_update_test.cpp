// updater.exe with its window, under wine on an Xvfb, driven by keys and
// clicks as a user drives it, against the real test server: the window as
// it shows, an update by Enter to "Aktualizacja zakończona" and the release
// notes in Notepad, a file held by another program at the access prompt
// (Retry, or giving up), the start after a kill during the apply, a failure
// that leaves the window open, and a failure's cause behind "Pokaż
// szczegóły…".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "window_fixture.h"

namespace updater::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

class WindowsWindow : public WindowsWindowTest {};

// The window as it comes up; Enter presses OK, the update runs to its box,
// which Enter answers; the release notes then open in Notepad, maximised,
// and the updater ends without waiting for it.
TEST_F(WindowsWindow, EnterUpdatesToTheCompletedBoxAndOpensTheNotesInNotepad)
{
    // A blank and Polish letters in the folder's name: the notes' path
    // reaches Notepad whole.
    makeProgramFolder("Program Klienta Łódź");
    prepareUsualUpdate();

    const auto process = startWindow();
    const auto window = waitForWindow(kCaption, 5s);
    ASSERT_TRUE(window);
    ASSERT_NE(window->withId(kBanner), nullptr) << window->describe();
    EXPECT_EQ(window->withId(kBanner)->text, "Quenvia aktualizacja programu");
    EXPECT_EQ(window->withId(kStatusLine)->text, "");
    EXPECT_EQ(window->withId(kProgressLine)->text, "");
    EXPECT_FALSE(window->withId(kTransferBar)->visible) << "the transfer bar before any transfer";
    const ShownControl& ok = *window->withId(kOk);
    EXPECT_EQ(ok.text, "OK");
    EXPECT_TRUE(ok.enabled && ok.focused) << "OK takes the focus at start";
    EXPECT_EQ(window->withId(kAnuluj)->text, "Anuluj");
    const int updater = updaterPid();
    ASSERT_GT(updater, 0) << "the updater's process was not found";

    typeInto(kCaption, "Return");
    const auto box = waitForWindow(kBoxTitle, 30s);
    ASSERT_TRUE(box) << "no box came; standard error:\n" << process->err();
    ASSERT_NE(box->withText("Aktualizacja zakończona"), nullptr) << box->describe();
    ASSERT_NE(box->withText("OK"), nullptr) << box->describe();
    const auto during = waitForWindow(kCaption, 1s);
    ASSERT_TRUE(during);
    EXPECT_FALSE(during->withId(kOk)->enabled) << "OK stays disabled once pressed";

    typeInto(kBoxTitle, "Return");
    const auto notes = waitForNotes(20s);
    ASSERT_TRUE(notes) << "Notepad did not show the release notes";
    EXPECT_THAT(commandLine(notes->pid), HasSubstr(windowsPath(program_ + "/wersje.txt")));
    const auto geometry = xdotool({"getwindowgeometry", "--shell", notes->xWindow});
    const auto screen = xdotool({"getdisplaygeometry"});
    ASSERT_TRUE(geometry && screen);
    const int screenWidth = std::stoi(screen->substr(0, screen->find(' ')));
    const int width = std::stoi(geometry->substr(geometry->find("WIDTH=") + 6));
    EXPECT_GE(width, screenWidth) << "Notepad is not maximised:\n" << *geometry;

    // The updater has ended while Notepad still shows.
    EXPECT_TRUE(waitForExit(updater, 10s)) << "the updater waited for Notepad";
    EXPECT_TRUE(xWindow(kNotesCaption)) << "Notepad went with the updater";
    const ProcessOutcome outcome = finishWindow(*process);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    expectUsualUpdateDone();
}


// The client is running and holds its file: the access prompt names it;
// Retry while it is held asks again, and Retry once it has ended completes
// the update.
TEST_F(WindowsWindow, AHeldFileBringsTheAccessPromptAndRetryCompletesOnceItIsReleased)
{
    makeProgramFolder();
    prepareUsualUpdate();
    auto holder = holdProgramFile("klient.exe", 120);
    const std::string prompt = "Uwaga: brak dostępu do pliku " + windowsPath(program_ + "/KLIENT.EXE");

    const auto process = startWindow();
    typeInto(kCaption, "Return");
    const auto first = waitForWindow(kBoxTitle, 30s, [&](const ShownWindow& box) { return box.withText(prompt); });
    ASSERT_TRUE(first) << "no access prompt";
    const ShownControl* retry = first->withText("Ponów próbę");
    ASSERT_NE(retry, nullptr) << first->describe();
    EXPECT_TRUE(retry->focused) << "Retry is the default";
    EXPECT_NE(first->withText("Anuluj"), nullptr) << first->describe();
    const auto firstBox = xWindow(kBoxTitle);

    typeInto(kBoxTitle, "Return");
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (xWindow(kBoxTitle) == firstBox && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    const auto again = waitForWindow(kBoxTitle, 20s);
    ASSERT_TRUE(again);
    EXPECT_NE(again->withText(prompt), nullptr) << "not asked again while the file is held: " << again->describe();

    holder->sendSignal(SIGKILL);
    holder->finish(20s);
    typeInto(kBoxTitle, "Return");
    const auto done = waitForWindow(kBoxTitle, 30s, [](const ShownWindow& box) {
        return box.withText("Aktualizacja zakończona") != nullptr;
    });
    ASSERT_TRUE(done) << "the update did not complete after Retry";
    typeInto(kBoxTitle, "Return");
    EXPECT_TRUE(waitForNotes(20s)) << "Notepad did not show the release notes";
    const ProcessOutcome outcome = finishWindow(*process);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    expectUsualUpdateDone();
}

// Giving up at the access prompt of the second file, by its Anuluj, by Esc
// or by its close command: the first file, already backed up and deleted,
// is put back, "Aktualizacja nieudana" is shown, and the window closes.
class WindowsGivingUp : public WindowsWindowTest, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(WindowsGivingUp, AtTheAccessPromptPutsTheFilesBack)
{
    makeProgramFolder();
    prepareUsualUpdate();
    const auto before = programFiles({"upd", "backup"});
    auto holder = holdProgramFile("pomoc.txt", 120);

    const auto process = startWindow();
    typeInto(kCaption, "Return");
    const std::string prompt = "Uwaga: brak dostępu do pliku " + windowsPath(program_ + "/POMOC.TXT");
    const auto box = waitForWindow(kBoxTitle, 30s, [&](const ShownWindow& b) { return b.withText(prompt); });
    ASSERT_TRUE(box) << "no access prompt";
    ASSERT_FALSE(fs::exists(program_ + "/klient.exe")) << "the client was not yet backed up and deleted";
    if (GetParam().keys != nullptr) {
        typeInto(kBoxTitle, GetParam().keys);
    } else {
        ASSERT_NE(box->withText("Anuluj"), nullptr) << box->describe();
        click(*box->withText("Anuluj"));
    }
    const auto failed = waitForWindow(kBoxTitle, 20s, [](const ShownWindow& b) {
        return b.withText("Aktualizacja nieudana") != nullptr;
    });
    ASSERT_TRUE(failed) << "no \"Aktualizacja nieudana\"";
    const auto back = programFiles({"upd", "backup"});
    for (const auto& [name, state] : before)
        EXPECT_TRUE(back.count(name) == 1 && back.at(name) == state) << name << " is not back as it was";
    typeInto(kBoxTitle, "Return");
    EXPECT_TRUE(waitUntilGone(kCaption, 10s)) << "the window stayed open";
    const ProcessOutcome outcome = finishWindow(*process, 10s);
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_FALSE(fs::exists(program_ + "/updater.journal"));
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowsGivingUp,
                         ::testing::Values(CloseWay{"Anuluj", nullptr}, CloseWay{"Esc", "Escape"},
                                           CloseWay{"AltF4", "alt+F4"}),
                         closeWayName);

// Killed while a file is held in the middle of the apply: the window of the
// next start says that the files were put back, and its update completes.
TEST_F(WindowsWindow, AKillDuringTheApplyIsUndoneWhenTheWindowStartsAgain)
{
    makeProgramFolder();
    prepareUsualUpdate();
    const auto before = programFiles({"upd", "backup"});
    // The help file is backed up after the client: the client is deleted
    // already when the prompt for the help file comes.
    auto holder = holdProgramFile("pomoc.txt", 120);

    auto first = startWindow();
    typeInto(kCaption, "Return");
    const std::string prompt = "Uwaga: brak dostępu do pliku " + windowsPath(program_ + "/POMOC.TXT");
    ASSERT_TRUE(waitForWindow(kBoxTitle, 30s, [&](const ShownWindow& box) { return box.withText(prompt); }));
    ASSERT_TRUE(fs::exists(program_ + "/updater.journal")) << "the apply had not begun";
    ASSERT_FALSE(fs::exists(program_ + "/klient.exe")) << "the client was not yet backed up and deleted";
    first->sendSignal(SIGKILL);
    first->finish(20s);
    holder->sendSignal(SIGKILL);
    holder->finish(20s);
    ASSERT_TRUE(waitUntilGone(kCaption, 10s));

    const auto process = startWindow();
    const auto window = waitForWindow(kCaption, 5s);
    ASSERT_TRUE(window);
    EXPECT_THAT(window->withId(kProgressLine)->text, HasSubstr("Przywrócono pliki sprzed przerwanej aktualizacji"));
    // Every file is back as it was; the underscore copies stay beside them.
    const auto back = programFiles({"upd", "backup"});
    for (const auto& [name, state] : before)
        EXPECT_TRUE(back.count(name) == 1 && back.at(name) == state) << name << " is not back as it was";
    typeInto(kCaption, "Return");
    ASSERT_TRUE(waitForWindow(kBoxTitle, 30s, [](const ShownWindow& box) {
        return box.withText("Aktualizacja zakończona") != nullptr;
    }));
    typeInto(kBoxTitle, "Return");
    EXPECT_TRUE(waitForNotes(20s));
    const ProcessOutcome outcome = finishWindow(*process);
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    expectUsualUpdateDone();
}

// A staging file held by another program is a failure that leaves the
// window open, its OK disabled, until the user closes it.
TEST_F(WindowsWindow, AnErrorThatLeavesTheWindowOpenIsClosedByAnuluj)
{
    makeProgramFolder();
    prepareUsualUpdate();
    writeProgramFile("upd/info.dat", "stary");
    const auto holder = holdProgramFile("upd/info.dat", 120);

    const auto process = startWindow();
    typeInto(kCaption, "Return");
    const std::string file = windowsPath(program_ + "/upd/info.dat");
    const auto box = waitForWindow("Błąd", 30s, [&](const ShownWindow& b) {
        return std::any_of(b.items.begin(), b.items.end(),
                           [&](const ShownControl& c) { return c.text.find(file) != std::string::npos; });
    });
    ASSERT_TRUE(box) << "no \"Błąd\" box naming " << file;
    typeInto("Błąd", "Return");
    ASSERT_TRUE(waitUntilGone("Błąd", 10s));

    const auto open = waitForWindow(kCaption, 5s);
    ASSERT_TRUE(open) << "the window closed";
    EXPECT_FALSE(open->withId(kOk)->enabled);
    EXPECT_TRUE(open->withId(kAnuluj)->enabled);
    click(*open->withId(kAnuluj));
    const ProcessOutcome outcome = finishWindow(*process, 10s);
    EXPECT_EQ(outcome.exitStatus, 1);
}


// A failure box keeps its text; its cause waits behind "Pokaż szczegóły…",
// which a click opens.
struct DetailCase {
    const char* name;
    std::function<void(WindowsWindowTest&)> arrange;
    std::function<std::string(const WindowsWindowTest&)> box;  // the box's text
    const char* cause;                                         // what the details begin with
};

std::ostream& operator<<(std::ostream& out, const DetailCase& c) { return out << c.name; }

constexpr const char* kWrongPassword = "Zle-Haslo-Uzytkownika-77";

void settingsFor(WindowsWindowTest& t, int port, const std::string& password)
{
    t.writeSettings("[connection]\nhost = 127.0.0.1\nport = " + std::to_string(port) +
                    "\nuser = Skarvel\npassword = " + password + "\ntimeout = 5\n");
}

class WindowsFailureDetails : public WindowsWindowTest, public ::testing::WithParamInterface<DetailCase> {};

TEST_P(WindowsFailureDetails, AreShownByAClickOnTheExpander)
{
    makeProgramFolder();
    writeProgramClient({6, 1, 0, 25});
    GetParam().arrange(*this);
    const std::string text = GetParam().box(*this);

    const auto process = startWindow();
    typeInto(kCaption, "Return");
    const auto box = waitForWindow(kBoxTitle, 30s, [&](const ShownWindow& b) { return b.withText(text); });
    ASSERT_TRUE(box) << "no box \"" << text << "\"";
    const ShownControl* expander = box->withText("Pokaż szczegóły…");
    ASSERT_NE(expander, nullptr) << box->describe();
    const auto hiddenCause = [&](const ShownWindow& b) {
        for (const ShownControl& control : b.items)
            if (control.text.rfind(GetParam().cause, 0) == 0)
                return &control;
        return static_cast<const ShownControl*>(nullptr);
    };
    ASSERT_NE(hiddenCause(*box), nullptr) << "the box holds no cause: " << box->describe();
    EXPECT_FALSE(hiddenCause(*box)->visible) << "the cause shows before it is asked for";

    click(*expander);
    const auto open = waitForWindow(kBoxTitle, 5s, [&](const ShownWindow& b) {
        return hiddenCause(b) != nullptr && hiddenCause(b)->visible && b.withText("Ukryj szczegóły…") != nullptr;
    });
    ASSERT_TRUE(open) << "the details did not open";
    EXPECT_EQ(open->describe().find(kWrongPassword), std::string::npos) << "the password shows";
    EXPECT_EQ(open->describe().find(kPassword), std::string::npos) << "the password shows";

    // Both failures end the run and close the window once the box is
    // answered.
    typeInto(kBoxTitle, "Return");
    EXPECT_TRUE(waitUntilGone(kCaption, 10s)) << "the window stayed open";
    const ProcessOutcome outcome = finishWindow(*process);
    EXPECT_EQ(outcome.exitStatus, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, WindowsFailureDetails,
    ::testing::Values(
        DetailCase{"WrongPassword",
                   [](WindowsWindowTest& t) {
                       t.startServer();
                       settingsFor(t, t.server_->port(), kWrongPassword);
                   },
                   [](const WindowsWindowTest& t) {
                       return "Aktualizacja niemożliwa, brak pliku\n" +
                              WindowsWindowTest::windowsPath(t.program_ + "/upd/info.dat");
                   },
                   "Serwer odrzucił logowanie (530)"},
        DetailCase{"RefusedPort",
                   [](WindowsWindowTest& t) { settingsFor(t, testing::closedLoopbackPort(), UpdaterE2eTest::kPassword); },
                   [](const WindowsWindowTest&) { return std::string("Brak połączenie z komputerem hosta"); },
                   "Brak połączenia z serwerem: Nie można połączyć z 127.0.0.1:"}),
    [](const ::testing::TestParamInfo<DetailCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace updater::e2e
