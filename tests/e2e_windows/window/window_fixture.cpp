/*
 * Drives the updater's window under wine from a Linux test and reads back what it shows. SetUp
 * finds the desktop started beforehand and points DISPLAY and WINEPREFIX at it, which has to
 * happen before a program is started. Reading goes through the window probe, whose tab-separated
 * lines become a ShownWindow; typing, clicking and X window lookups go through xdotool. Processes
 * are found by scanning /proc for command lines that name the program folder, and that is also how
 * leftovers are killed. Waiting is done by polling against a steady-clock deadline, and a window
 * that does not come is reported with the screen's captions and a picture.
 */
#include "window_fixture.h"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace updater::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A file that cannot be opened reads as an empty string, not an error. The callers count on it: an
// empty pid file means no desktop, an empty stat file means the process is gone.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Takes off newlines and blanks at the end only; leading blanks and other white space stay.
std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// The desktop that test_desktop.sh started for these tests: its X display
// and wine prefix, or why there is none.
struct Desktop {
    // In X's form with a leading colon, for instance ":99".
    std::string display;
    std::string prefix;
    // Empty when the desktop can be used; SetUp tests this field alone.
    std::string missing;
};

// Checks the Xvfb process, then its display socket, then the prefix's ready marker, and reports
// the first that is absent. The fields after a failed check may be unset, so look at `missing`
// first.
Desktop findDesktop()
{
    const char* const chosen = std::getenv("WINDOW_DESKTOP_STATE");
    // A variable that is set but empty counts as not set, and the path built into the program is
    // used.
    const std::string state = chosen != nullptr && *chosen != '\0' ? chosen : WINDOW_DESKTOP_STATE;
    const std::string howTo =
        ": run the window tests through ctest, which starts an Xvfb and a wine prefix for them first "
        "(the test e2e_windows_desktop_start)";
    Desktop desktop;
    const std::string pid = trimmed(readText(state + "/pid"));
    // Signal 0 delivers nothing and only asks whether the process can be signalled. The digit
    // checks come first because std::stoi throws on text that is no number.
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || kill(std::stoi(pid), 0) != 0) {
        desktop.missing = "no X display for the window tests: the Xvfb of " + state + " is not running" + howTo;
        return desktop;
    }
    desktop.display = trimmed(readText(state + "/display"));
    desktop.prefix = state + "/wineprefix";
    // Display ":99" has the socket /tmp/.X11-unix/X99. The size check must stay in front: it turns
    // away an empty text, on which substr(1) would throw, and a lone colon.
    if (desktop.display.size() < 2 || !fs::exists("/tmp/.X11-unix/X" + desktop.display.substr(1)))
        desktop.missing = "no X display for the window tests: nothing listens on display \"" + desktop.display + "\"" + howTo;
    else if (!fs::exists(desktop.prefix + "/.window-tests-ready"))
        desktop.missing = "the wine prefix " + desktop.prefix + " of the window tests is not ready" + howTo;
    return desktop;
}

// A caption as an xdotool search pattern (a regular expression) that takes
// it whole and nothing else.
std::string exactPattern(const std::string& caption)
{
    std::string pattern = "^";
    for (const char c : caption) {
        // Without the backslash a dot in a caption would match any character: "wersje.txt -
        // Notepad" becomes "^wersje\.txt - Notepad$".
        if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

// Undoes the escaping that keeps a control's text on one line: \r and \n become the control
// characters, and a backslash before another character gives that character. A lone backslash at
// the very end is kept.
std::string unescaped(const std::string& text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            result += text[i];
            continue;
        }
        // Stepping past the escaped character keeps it from being read again: two backslashes and
        // an "n" give one backslash and an "n", not a line break.
        const char next = text[++i];
        result += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    }
    return result;
}

// window_probe's lines: ID, CLASS, STATE, the rectangle and the text,
// separated by tabs.
ShownWindow parseProbe(const std::string& out)
{
    ShownWindow window;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Only the first four tabs separate fields. What follows `start` is the text, which may
        // hold tabs of its own.
        for (int i = 0; i < 4; ++i) {
            const std::size_t tab = line.find('\t', start);
            if (tab == std::string::npos)
                break;
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        // A line with fewer than four tabs is no control and is passed over, so stoi below does
        // not see it.
        if (fields.size() != 4)
            continue;
        ShownControl control;
        control.id = std::stoi(fields[0]);
        control.kind = fields[1];
        control.enabled = fields[2].find('e') != std::string::npos;
        control.visible = fields[2].find('v') != std::string::npos;
        control.focused = fields[2].find('f') != std::string::npos;
        std::istringstream(fields[3]) >> control.left >> control.top >> control.right >> control.bottom;
        control.text = unescaped(line.substr(start));
        window.items.push_back(control);
    }
    return window;
}

}  // namespace

// The search includes the window itself, so a caption can match too. The pointer leads into
// `items` and is good only while this ShownWindow lives unchanged.
const ShownControl* ShownWindow::withText(const std::string& text) const
{
    for (const ShownControl& control : items)
        if (control.text == text)
            return &control;
    return nullptr;
}

const ShownControl* ShownWindow::withId(int id) const
{
    // Starts at 1 because item 0 is the window, whose id 0 is no control's identifier to look up.
    for (std::size_t i = 1; i < items.size(); ++i)
        if (items[i].id == id)
            return &items[i];
    return nullptr;
}

// Hidden controls are left out, so a text behind a closed expander does not appear here.
std::string ShownWindow::describe() const
{
    std::string text;
    for (const ShownControl& control : items)
        if (control.visible && !control.text.empty())
            text += "[" + control.text + "] ";
    return text;
}

// GTEST_FAIL leaves SetUp at once and googletest then skips the test's body, but TearDown still
// runs.
void WindowsWindowTest::SetUp()
{
    const Desktop desktop = findDesktop();
    if (!desktop.missing.empty())
        GTEST_FAIL() << desktop.missing;
    if (!fs::exists("/usr/bin/xdotool"))
        GTEST_FAIL() << "xdotool is missing, which types and clicks into the windows (scripts/setup installs it)";
    if (!fs::exists(WINDOW_PROBE))
        GTEST_FAIL() << WINDOW_PROBE << " is missing: build the target window_probe of the Windows build";
    display_ = desktop.display;
    prefix_ = desktop.prefix;
    // Every wine program of the test (the updater, the file holder, the
    // probe) runs in the desktop's prefix, under its one wine server.
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("WINEPREFIX", desktop.prefix.c_str(), 1);
}

void WindowsWindowTest::TearDown()
{
    // With an empty folder name the search would be for "/" alone, which fits nearly any command
    // line, and those processes would be killed.
    if (!program_.empty())
        endProgramsOfTheFolder();
}

// A window that does not come is recorded with EXPECT, so the caller still gets the process and
// can finish it.
std::unique_ptr<UpdaterProcess> WindowsWindowTest::startWindow(std::chrono::milliseconds limit)
{
    auto process = startUpdater({});
    const auto window = waitForWindow(kCaption, limit);
    EXPECT_TRUE(window) << "the updater window did not show; standard error:\n" << process->err();
    // Stays -1 when no process matches; finishWindow then reports the updater as not ended without
    // waiting.
    updater_ = updaterPid();
    return process;
}

ProcessOutcome WindowsWindowTest::finishWindow(UpdaterProcess& process, std::chrono::milliseconds limit)
{
    // A program the updater started (Notepad) may hold its output open: it
    // goes before the output is read to its end.
    const bool ended = updater_ > 0 && waitForExit(updater_, limit);
    EXPECT_TRUE(ended) << "the updater did not end within " << limit.count() << " ms\n" << screenNow();
    // This also kills an updater that ran past its limit, so that finish() is not left waiting for
    // it.
    endProgramsOfTheFolder();
    return finish(process, std::chrono::seconds(10));
}

// Probes at least once, even with a limit of zero. `condition` is called only with a window that
// has items, so it may use frame(). A timeout adds a test failure besides returning nothing, so
// callers need not report it themselves.
std::optional<ShownWindow> WindowsWindowTest::waitForWindow(const std::string& caption, std::chrono::milliseconds limit,
                                                            const std::function<bool(const ShownWindow&)>& condition) const
{
    const auto deadline = Clock::now() + limit;
    // The latest reading that did not satisfy the condition; it tells "came but showed something
    // else" from "never came" in the failure message.
    std::optional<ShownWindow> last;
    do {
        // Whole seconds, rounded down: of a 5 s limit the first pass hands over 4, and under one
        // second it is 0. The max() below covers a deadline that has just passed.
        const auto left = std::chrono::duration_cast<std::chrono::seconds>(deadline - Clock::now());
        // The probe waits for the window itself, up to the time left.
        UpdaterProcess probe(WINE_LOADER, {WINDOW_PROBE, caption, std::to_string(std::max<long>(0, left.count()))},
                             cleanEnvironment());
        // The allowance is longer than the probe's own wait, so a slow start of wine does not cut
        // it short.
        const ProcessOutcome outcome = probe.finish(limit + std::chrono::seconds(10));
        if (outcome.exitStatus == 0) {
            last = parseProbe(outcome.out);
            if (!last->items.empty() && condition(*last))
                return last;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (Clock::now() < deadline);
    if (last)
        ADD_FAILURE() << "\"" << caption << "\" never showed what was awaited; it last showed: " << last->describe()
                      << "\n" << screenNow();
    else
        ADD_FAILURE() << "no window \"" << caption << "\" came\n" << screenNow();
    return std::nullopt;
}

// Nothing means xdotool exited with an error; a successful command without output gives an empty
// string, so test the optional and not the text.
std::optional<std::string> WindowsWindowTest::xdotool(const std::vector<std::string>& arguments) const
{
    UpdaterProcess run("/usr/bin/xdotool", arguments, cleanEnvironment());
    const ProcessOutcome outcome = run.finish(std::chrono::seconds(10));
    if (outcome.exitStatus != 0)
        return std::nullopt;
    return outcome.out;
}

std::optional<std::string> WindowsWindowTest::xWindow(const std::string& caption) const
{
    const auto found = xdotool({"search", "--onlyvisible", "--name", exactPattern(caption)});
    if (!found || found->empty())
        return std::nullopt;
    // The search prints one id per line; the first is taken when several windows share the
    // caption.
    return found->substr(0, found->find('\n'));
}

// Looks before it checks the time, so a window already gone gives true even with a limit of zero.
bool WindowsWindowTest::waitUntilGone(const std::string& caption, std::chrono::milliseconds limit) const
{
    const auto deadline = Clock::now() + limit;
    while (xWindow(caption)) {
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void WindowsWindowTest::typeInto(const std::string& caption, const std::string& keys) const
{
    // Keys reach a window once it has set its focus (a box that has just
    // come may not have yet).
    const auto focused = waitForWindow(caption, std::chrono::seconds(10), [](const ShownWindow& shown) {
        return std::any_of(shown.items.begin(), shown.items.end(), [](const ShownControl& c) { return c.focused; });
    });
    // ASSERT returns from this helper only; the calling test goes on with the failure recorded.
    ASSERT_TRUE(focused) << "no window \"" << caption << "\" with the focus to type " << keys << " into";
    const auto window = xWindow(caption);
    ASSERT_TRUE(window) << "no window \"" << caption << "\" to type " << keys << " into";
    // One xdotool run carries out the whole chain in order, so the keys follow the focus change.
    // "Tab Return" ends up as: windowfocus --sync ID key --clearmodifiers Tab Return.
    std::vector<std::string> arguments{"windowfocus", "--sync", *window, "key", "--clearmodifiers"};
    std::istringstream each(keys);
    for (std::string key; each >> key;)
        arguments.push_back(key);
    EXPECT_TRUE(xdotool(arguments)) << "xdotool could not type " << keys << " into \"" << caption << "\"";
}

// The coordinates are those of the X screen when the control was read; a window that has moved
// since needs a fresh reading. Left 100 and right 180 give x = 140.
void WindowsWindowTest::click(const ShownControl& control) const
{
    // Without --sync, which would wait for ever when the pointer is there
    // already; the server takes the move and the click in their order.
    EXPECT_TRUE(xdotool({"mousemove", std::to_string((control.left + control.right) / 2),
                         std::to_string((control.top + control.bottom) / 2), "click", "1"}))
        << "xdotool could not click " << control.text;
}

std::optional<WindowsWindowTest::Notes> WindowsWindowTest::waitForNotes(std::chrono::milliseconds limit) const
{
    // Taken before the first wait, so that both waits share one limit.
    const auto deadline = Clock::now() + limit;
    if (!waitForWindow(kNotesCaption, limit))
        return std::nullopt;
    // Its X window may be mapped, and carry its process, a moment after
    // wine shows it.
    for (;;) {
        const auto window = xWindow(kNotesCaption);
        const auto pid = window ? xdotool({"getwindowpid", *window}) : std::nullopt;
        // Either lookup may fail at first; both are repeated together until the pid is there,
        // which also keeps stoi from an empty text.
        if (pid && !trimmed(*pid).empty())
            return Notes{*window, std::stoi(*pid)};
        if (Clock::now() >= deadline) {
            ADD_FAILURE() << "Notepad shows, but not its X window or process\n" << screenNow();
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int WindowsWindowTest::updaterPid() const
{
    // A program started by its Linux path keeps it as its command line.
    const std::string program = program_ + "/updater.exe";
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // /proc also holds entries that are no processes, such as "meminfo"; only names made of
        // digits go to stoi.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process that ended since the listing reads as an empty line and matches nothing.
        const std::string line = commandLine(std::stoi(name));
        // The path may stand there in its Linux or in its Windows spelling, depending on how the
        // program was started.
        if (line.find(program) != std::string::npos || line.find(windowsPath(program)) != std::string::npos)
            return std::stoi(name);
    }
    return -1;
}

bool WindowsWindowTest::waitForExit(int pid, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    for (;;) {
        // The third field of /proc/PID/stat is the state; "Z" once it ended.
        const std::string stat = readText("/proc/" + std::to_string(pid) + "/stat");
        // The name in parentheses may itself hold blanks or a ")", so the state is looked for
        // after the last one: "1234 (updater.exe) Z 1" leaves " Z ".
        const std::size_t close = stat.rfind(')');
        if (stat.empty() || (close != std::string::npos && stat.compare(close + 1, 3, " Z ") == 0))
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Arguments come back joined by blanks, so their borders are lost; use the result for searching,
// not for splitting.
std::string WindowsWindowTest::commandLine(int pid)
{
    std::string line = readText("/proc/" + std::to_string(pid) + "/cmdline");
    // wine writes the Windows command line over the process's arguments and
    // pads it with blanks and NULs.
    for (char& c : line)
        if (c == '\0')
            c = ' ';
    return trimmed(line);
}

bool WindowsWindowTest::savePicture(const std::string& path, const ShownControl& area) const
{
    // ImageMagick's WIDTHxHEIGHT+X+Y: a rectangle from (100, 50) to (500, 350) gives
    // "400x300+100+50". The +repage below drops the offset, so the picture is just the cut-out
    // part.
    const std::string crop = std::to_string(area.right - area.left) + "x" + std::to_string(area.bottom - area.top) +
                             "+" + std::to_string(area.left) + "+" + std::to_string(area.top);
    UpdaterProcess import("/usr/bin/import",
                          {"-display", display_, "-window", "root", "-crop", crop, "+repage", path}, cleanEnvironment());
    const ProcessOutcome outcome = import.finish(std::chrono::seconds(20));
    EXPECT_EQ(outcome.exitStatus, 0) << "import could not take " << path << ": " << outcome.err;
    return outcome.exitStatus == 0;
}

// Meant for failure messages, and not free: it runs xdotool once per window and writes a picture.
// If the picture cannot be taken, the captions are still returned.
std::string WindowsWindowTest::screenNow() const
{
    std::string text = "windows shown:";
    const auto windows = xdotool({"search", "--onlyvisible", "--name", "."});
    std::istringstream ids(windows.value_or(""));
    for (std::string id; std::getline(ids, id);)
        text += " [" + trimmed(xdotool({"getwindowname", id}).value_or("?")) + "]";
    // Null when no test is running; the picture is then called "screen".
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? std::string(test->test_suite_name()) + "." + test->name() : "screen";
    // Names of parameterised tests contain slashes, which would be taken for folders:
    // "Ways/WindowsGivingUp" becomes "Ways_WindowsGivingUp".
    for (char& c : name)
        if (c == '/')
            c = '_';
    // The name depends on the test alone, so a later failure in the same test replaces the earlier
    // picture.
    const std::string picture = std::string(WINDOW_FAILURE_PICTURES) + "/" + name + ".png";
    fs::create_directories(WINDOW_FAILURE_PICTURES);
    UpdaterProcess import("/usr/bin/import", {"-display", display_, "-window", "root", picture}, cleanEnvironment());
    if (import.finish(std::chrono::seconds(20)).exitStatus == 0)
        text += "\nthe screen: " + picture;
    return text;
}

// Covers the updater as well as what it started, so call it only when the updater's own end no
// longer matters.
void WindowsWindowTest::endProgramsOfTheFolder() const
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string line = commandLine(std::stoi(name));
        // The separator after the folder keeps a neighbour whose name merely begins the same, such
        // as "Program2" beside "Program", from being killed.
        if (line.find(program_ + "/") != std::string::npos || line.find(windowsPath(program_) + "\\") != std::string::npos)
            kill(std::stoi(name), SIGKILL);
    }
}

}  // namespace updater::e2e
