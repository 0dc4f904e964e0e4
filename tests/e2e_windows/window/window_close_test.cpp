// updater.exe with its window, under wine on an Xvfb, closed as a user
// closes it (Esc, Anuluj, Tab then Enter, Alt+F4): before OK, while it
// connects to a server that never greets and while a slow download runs;
// and the starts that are refused with a box and no window.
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

#include "throttled_release.h"
#include "window_fixture.h"

namespace updater::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class WindowsWindowClose : public WindowsWindowTest, public ::testing::WithParamInterface<CloseWay> {
protected:
    // Closes the window the way the parameter says.
    void close()
    {
        if (GetParam().keys != nullptr) {
            typeInto(kCaption, GetParam().keys);
            return;
        }
        const auto window = waitForWindow(kCaption, 5s);
        ASSERT_TRUE(window);
        click(*window->withId(kAnuluj));
    }

    // Closes the window while the updater works and checks that it ends
    // within two seconds, with status 1 and no box.
    void closeAndExpectAQuickEnd(UpdaterProcess& process)
    {
        const int updater = updaterPid();
        ASSERT_GT(updater, 0) << "the updater's process was not found";
        const auto closing = std::chrono::steady_clock::now();
        close();
        const bool ended = waitForExit(updater, 10s);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closing);
        const ProcessOutcome outcome = finishWindow(process, 10s);

        EXPECT_TRUE(ended);
        EXPECT_LT(took.count(), 2000) << "the updater ended " << took.count() << " ms after the close";
        EXPECT_EQ(outcome.exitStatus, 1);
        EXPECT_FALSE(xWindow(kBoxTitle)) << "a box came";
    }
};

// Tab moves the focus to Anuluj, where Enter presses it (not the default OK).
const auto kCloseWays = ::testing::Values(CloseWay{"Esc", "Escape"}, CloseWay{"Anuluj", nullptr},
                                          CloseWay{"TabThenEnter", "Tab Return"}, CloseWay{"AltF4", "alt+F4"});

// Before OK, each way of closing the window ends the program with status 1,
// shows no box and changes nothing.
TEST_P(WindowsWindowClose, BeforeOkEndsWithStatusOneAndChangesNothing)
{
    makeProgramFolder();
    prepareUsualUpdate();
    const auto before = programFiles({});

    const auto process = startWindow();
    close();
    const ProcessOutcome outcome = finishWindow(*process, 10s);

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_FALSE(xWindow(kBoxTitle)) << "a box came";
    EXPECT_EQ(programFiles({}), before);
    EXPECT_FALSE(fs::exists(program_ + "/upd")) << "the update run started";
}

// A download at 32 KiB/s that would take half a minute: the window closes
// within two seconds, a partial archive is not left behind, and the program
// folder's files are as they were.
TEST_P(WindowsWindowClose, DuringASlowDownloadEndsWithinTwoSecondsAndLosesNothing)
{
    makeProgramFolder();
    writeProgramClient({6, 1, 0, 25});
    writeReleaseClient({6, 1, 0, 26});
    const test::ThrottledBigFile big{1024 * 1024, 11, 32 * 1024};
    big.writeOld(program_);
    big.writeNew(release_);
    startServer(big.serverOptions());
    publishRelease();
    writeSettingsForServer();
    const auto before = programFiles();

    const auto process = startWindow();
    typeInto(kCaption, "Return");
    const auto receiving = waitForWindow(kCaption, 20s, [](const ShownWindow& window) {
        return window.withId(kProgressLine)->text == "Pobieram plik DUZY.BIN" &&
               window.withId(kStatusLine)->text == "Otrzymuję odpowiedz" && window.withId(kTransferBar)->visible;
    });
    ASSERT_TRUE(receiving) << "the download never showed";
    ASSERT_NO_FATAL_FAILURE(closeAndExpectAQuickEnd(*process));
    EXPECT_EQ(programFiles(), before);
    EXPECT_EQ(filesBelow("upd"), std::vector<std::string>{"info.dat"}) << "a partial archive was left";
    EXPECT_EQ(filesBelow("backup"), std::vector<std::string>{});
}

// A server that takes the connection and never greets, with a minute's
// time-out: the window closes at once all the same.
TEST_P(WindowsWindowClose, WhileConnectingToASilentServerEndsAtOnce)
{
    makeProgramFolder();
    writeProgramClient({6, 1, 0, 25});
    testing::FtpServerOptions silent;
    silent.silent = true;
    startServer(silent);
    writeSettings("[connection]\nhost = 127.0.0.1\nport = " + std::to_string(server_->port()) +
                  "\npassword = " + kPassword + "\ntimeout = 60\n");
    const auto before = programFiles();

    const auto process = startWindow();
    typeInto(kCaption, "Return");
    const auto connecting = waitForWindow(kCaption, 20s, [](const ShownWindow& window) {
        return window.withId(kStatusLine)->text == "Nawiązuje połączenie";
    });
    ASSERT_TRUE(connecting) << "the connection attempt never showed";
    ASSERT_NO_FATAL_FAILURE(closeAndExpectAQuickEnd(*process));
    EXPECT_EQ(programFiles(), before);
    EXPECT_EQ(filesBelow("upd"), std::vector<std::string>{}) << "the update run started";
}

INSTANTIATE_TEST_SUITE_P(Ways, WindowsWindowClose, kCloseWays, closeWayName);

// What refuses the start shows its box and no window: bad settings, and a
// second updater in a folder where one runs already (which goes on).
struct RefusalCase {
    const char* name;
    bool secondUpdater;  // else bad settings
    const char* title;
    std::function<std::string(const WindowsWindowTest&)> text;  // what the box's text begins with
    int exitStatus;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.name; }

class WindowsStartRefused : public WindowsWindowTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WindowsStartRefused, ShowsItsBoxAndNoWindow)
{
    makeProgramFolder();
    prepareUsualUpdate();
    std::unique_ptr<UpdaterProcess> running;
    if (GetParam().secondUpdater)
        running = startWindow();
    else
        writeSettings("[connection]\nhost = 127.0.0.1\nport = abc\n");
    const std::string text = GetParam().text(*this);

    const auto refused = startUpdater({});
    const auto box = waitForWindow(GetParam().title, 20s, [&](const ShownWindow& b) {
        return std::any_of(b.items.begin(), b.items.end(),
                           [&](const ShownControl& c) { return c.visible && c.text.rfind(text, 0) == 0; });
    });
    ASSERT_TRUE(box) << "no box \"" << text << "…\"";
    if (!running) {
        EXPECT_FALSE(xWindow(kCaption)) << "the window shows";
    }
    typeInto(GetParam().title, "Return");
    const ProcessOutcome outcome = finish(*refused, 10s);
    EXPECT_EQ(outcome.exitStatus, GetParam().exitStatus);

    if (running) {
        EXPECT_TRUE(xWindow(kCaption)) << "the first updater's window went";
        typeInto(kCaption, "Escape");
        EXPECT_EQ(finishWindow(*running, 10s).exitStatus, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, WindowsStartRefused,
    ::testing::Values(
        RefusalCase{"BadSettings", false, "Błąd",
                    [](const WindowsWindowTest& t) {
                        return WindowsWindowTest::windowsPath(t.program_ + "/updater.ini") +
                               ":3: [connection] port: nieprawidłowa liczba \"abc\"";
                    },
                    2},
        RefusalCase{"AnotherUpdaterRuns", true, WindowsWindowTest::kBoxTitle,
                    [](const WindowsWindowTest& t) {
                        return "Aktualizacja jest już uruchomiona w tym katalogu.\n" +
                               WindowsWindowTest::windowsPath(t.program_);
                    },
                    1}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });
}  // namespace
}  // namespace updater::e2e
