#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows_fixture.h"

namespace updater::e2e {

// A window or one of its controls, as window_probe.exe reads it.
struct ShownControl {
    int id = 0;            // the control's identifier; 0 for the window itself
    std::string kind;      // its window class: "Button", "Static", "#32770"
    bool enabled = false;
    bool visible = false;
    bool focused = false;  // it has the keyboard focus
    int left = 0, top = 0, right = 0, bottom = 0;  // on the X screen
    std::string text;
};

// A top-level window of a wine program: the window first, then its controls
// in their order.
struct ShownWindow {
    std::vector<ShownControl> items;

    const ShownControl& frame() const { return items.front(); }
    // The first control that shows exactly this text, or nullptr.
    const ShownControl* withText(const std::string& text) const;
    const ShownControl* withId(int id) const;
    // Every visible text of the window, its caption first; for messages.
    std::string describe() const;
};

// A way of closing a window, or of answering a box as Cancel does: keys typed
// into it, or (no keys) a click on its "Anuluj".
struct CloseWay {
    const char* name;
    const char* keys;
};

inline std::ostream& operator<<(std::ostream& out, const CloseWay& way) { return out << way.name; }
inline std::string closeWayName(const ::testing::TestParamInfo<CloseWay>& info) { return info.param.name; }

// The Windows updater.exe with its window, on the Xvfb and in the wine prefix
// that the tests' desktop fixture started (tests/ui_win32/test_desktop.sh,
// its state in the folder WINDOW_DESKTOP_STATE, or the one that the variable
// of that name gives): the tests type and click through the X server as a
// user does (xdotool), and read the windows with window_probe.exe. A test
// fails at once, saying why, when that desktop is not there.
class WindowsWindowTest : public WindowsUpdaterTest {
public:
    static constexpr const char* kCaption = "Aktualizacja oprogramowania 1.3.10";
    static constexpr const char* kBoxTitle = "Aktualizacja oprogramowania";
    // wine's Notepad showing the release notes.
    static constexpr const char* kNotesCaption = "wersje.txt - Notepad";
    // The controls of the updater window (their identifiers).
    static constexpr int kBanner = 102, kStatusLine = 103, kProgressLine = 104, kTransferBar = 105;
    static constexpr int kOk = 1, kAnuluj = 2;

    void SetUp() override;
    void TearDown() override;

    // Starts updater.exe in the program folder with its window (no
    // arguments), and waits until the window shows; the test fails when it
    // does not come within `limit`.
    std::unique_ptr<UpdaterProcess> startWindow(std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Waits for the updater started by startWindow() to end, ends what it
    // left running (Notepad), and returns how it ended.
    ProcessOutcome finishWindow(UpdaterProcess& process, std::chrono::milliseconds limit = kRunLimit);

    // The visible top-level window whose caption is exactly `caption`, read
    // once it shows and `condition` holds for it (polled until `limit`).
    std::optional<ShownWindow> waitForWindow(
        const std::string& caption, std::chrono::milliseconds limit,
        const std::function<bool(const ShownWindow&)>& condition = [](const ShownWindow&) { return true; }) const;
    // Waits until no visible window has that caption; returns whether none has.
    bool waitUntilGone(const std::string& caption, std::chrono::milliseconds limit) const;

    // Waits until the visible window of that caption has the keyboard focus
    // in one of its controls, gives it the X focus and types `keys` there,
    // one after another (xdotool's names, separated by blanks: "Return",
    // "Escape", "alt+F4", "Tab Return").
    void typeInto(const std::string& caption, const std::string& keys) const;
    // Moves the pointer to the middle of the control and clicks it.
    void click(const ShownControl& control) const;

    // Saves the part of the screen that `area` covers as a PNG picture;
    // returns whether it could.
    bool savePicture(const std::string& path, const ShownControl& area) const;

    // The wine prefix the programs run in (its drive C: is drive_c/).
    const std::string& winePrefix() const { return prefix_; }

    // The X window id of the visible window of that caption, when there is one.
    std::optional<std::string> xWindow(const std::string& caption) const;
    // Runs xdotool on the desktop's display; its standard output, or nothing
    // when it failed.
    std::optional<std::string> xdotool(const std::vector<std::string>& arguments) const;

    // Notepad showing the program folder's release notes: its X window and
    // its process.
    struct Notes {
        std::string xWindow;
        int pid = -1;
    };
    std::optional<Notes> waitForNotes(std::chrono::milliseconds limit) const;

    // The process (pid) that runs the program folder's updater.exe, or -1.
    int updaterPid() const;
    // Waits until the process has ended (a zombie of this test, or gone).
    static bool waitForExit(int pid, std::chrono::milliseconds limit);
    // The command line of a wine process as Linux shows it: the Windows
    // command line of a program started by another Windows program (one
    // started from Linux keeps the path it was started by).
    static std::string commandLine(int pid);

private:
    // The visible windows' captions, and a picture of the screen saved for
    // a failure's message.
    std::string screenNow() const;
    // Ends every wine process whose command line names the program folder
    // (a notes viewer the updater started, which it does not wait for).
    void endProgramsOfTheFolder() const;

    std::string display_;
    std::string prefix_;
    int updater_ = -1;
};

}  // namespace updater::e2e
