#include "process_notes_viewer.h"

#include <windows.h>

#include <utility>

#include "run_error.h"
#include "wide_text.h"
#include "win32_error.h"

namespace updater {

namespace {

// One argument in quotes, as the C runtime's command-line parser reads it
// back: backslashes stand for themselves unless a quote follows them.
std::string quoted(const std::string& argument)
{
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            text.append(2 * backslashes + 1, '\\');
        } else {
            text.append(backslashes, '\\');
        }
        backslashes = 0;
        text += c;
    }
    // Before the closing quote, backslashes are doubled.
    text.append(2 * backslashes, '\\');
    text += '"';
    return text;
}

}  // namespace

ProcessNotesViewer::ProcessNotesViewer(std::string program) : program_(std::move(program)) {}

std::string ProcessNotesViewer::commandLine(const std::string& program, const std::string& path)
{
    const bool plain = !program.empty() && program.find_first_of(" \t\"") == std::string::npos;
    return (plain ? program : quoted(program)) + " " + quoted(windowsPath(path));
}

void ProcessNotesViewer::show(const std::string& path)
{
    std::wstring command = win32::toWide(commandLine(program_, path));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMAXIMIZED;
    PROCESS_INFORMATION process{};
    // No handle is inherited: the viewer gets nothing of the updater's files.
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr,
                        &startup, &process))
        throw win32Error(GetLastError(), program_);
    // The viewer's window may take the focus from the updater's.
    AllowSetForegroundWindow(process.dwProcessId);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace updater
