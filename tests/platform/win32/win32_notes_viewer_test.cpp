/*
 * Checks how the notes viewer's command line is built and what a started viewer receives. The
 * first test compares command lines as text. The second starts a copy of the helper program and
 * waits for the report it writes beside the notes, and the third expects a RunError for a program
 * that does not exist.
 */
#include "process_notes_viewer.h"

#include <filesystem>

#include "win32_test_support.h"

namespace updater {
namespace {

struct CommandCase {
    const char* program;
    const char* path;
    const char* expected;
};

TEST(Win32NotesViewer, TheCommandLineQuotesThePathByTheRuntimesRules)
{
    // The program is quoted only when it holds a space, and its slashes stay; the path is quoted
    // in each case and gets backslashes. In the third row the inner quotes become \" and the final
    // backslash is doubled, because a single one would escape the closing quote.
    const CommandCase cases[] = {
        {"Notepad.exe", "C:/Program Files/Klient/wersje.txt", "Notepad.exe \"C:\\Program Files\\Klient\\wersje.txt\""},
        {"C:/Program Files/Viewer/view.exe", "C:/K/wersje.txt",
         "\"C:/Program Files/Viewer/view.exe\" \"C:\\K\\wersje.txt\""},
        {"view.exe", "C:/dziwna \"nazwa\"/", "view.exe \"C:\\dziwna \\\"nazwa\\\"\\\\\""},
        {"view.exe", "C:/Zażółć/wersje.txt", "view.exe \"C:\\Zażółć\\wersje.txt\""},
    };
    for (const CommandCase& c : cases)
        EXPECT_EQ(ProcessNotesViewer::commandLine(c.program, c.path), c.expected) << c.program << " " << c.path;
    EXPECT_EQ(ProcessNotesViewer().program(), "Notepad.exe");
}

// The helper, started as a viewer, writes what it was given: its one
// argument (the path) and how it was asked to show its window.
TEST(Win32NotesViewer, StartsTheViewerMaximisedWithThePathAsItsOneArgument)
{
    test::TempFolder folder;
    folder.makeFolder("Program Klienta");
    const std::string viewer = folder.path("Program Klienta/Przeglądarka.exe");
    // The copy gets a folder with a space and a name with a Polish letter, so the start itself
    // depends on right quoting and wide characters.
    std::filesystem::copy_file(test::fsPath(test::helperPath()), test::fsPath(viewer));
    folder.write("Program Klienta/wersje ż.txt", "nowości");

    ProcessNotesViewer(viewer).show(folder.path("Program Klienta/wersje ż.txt"));
    const std::string expected =
        windowsPath(folder.path("Program Klienta/wersje ż.txt")) + "\n" + std::to_string(SW_SHOWMAXIMIZED);
    // The viewer runs on its own: its report is awaited (30 s at most).
    std::string seen;
    // Comparing with the full expected text makes the loop read again when it catches a
    // half-written report. The read may also throw before the report exists, which counts as "not
    // yet".
    for (int i = 0; i < 3000 && seen != expected; ++i) {
        Sleep(10);
        try {
            seen = folder.read("Program Klienta/wersje ż.txt.seen");
        } catch (const std::runtime_error&) {
        }
    }
    EXPECT_EQ(seen, expected);
}

TEST(Win32NotesViewer, AViewerThatCannotBeStartedIsARunErrorNamingIt)
{
    test::TempFolder folder;
    try {
        ProcessNotesViewer(folder.path("brak.exe")).show(folder.path("wersje.txt"));
        ADD_FAILURE() << "a missing viewer was started";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::FileNotFound);
        EXPECT_THAT(error.description(), ::testing::HasSubstr(windowsPath(folder.path("brak.exe"))));
    }
}

}  // namespace
}  // namespace updater
