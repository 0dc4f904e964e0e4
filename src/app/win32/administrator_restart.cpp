/*
 * Restarts the updater with administrator rights when its folder cannot be written, and hands the
 * second process's exit status back. The caller gathers the facts with mayWriteFolder and
 * runsAsAdministrator, and restartForFolderRights decides from them: an empty result lets this
 * start go on, a value is the status to end with. UacRestart::run packs the arguments into one
 * command line and blocks until the started process ends.
 */
#include "administrator_restart.h"

#include <windows.h>
#include <shellapi.h>

#include "command_line.h"
#include "run_modes.h"
#include "wide_text.h"
#include "win32_files.h"

namespace updater {
namespace {

// One argument as the C runtime of the started program splits it again: in
// double quotation marks, with the backslashes before a quotation mark (or
// the closing one) doubled and quotation marks escaped.
std::wstring quoted(const std::wstring& argument)
{
    std::wstring result = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Twice the run plus one: in a\"b the single backslash becomes three, which are read
            // back as one backslash and a literal quotation mark.
            result.append(backslashes * 2 + 1, L'\\');
            result += L'"';
        } else {
            result.append(backslashes, L'\\');
            result += c;
        }
        backslashes = 0;
    }
    result.append(backslashes * 2, L'\\');
    return result + L"\"";
}

std::wstring ownPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that does not fit is cut and the buffer's full size returned, so only a smaller
        // length proves the path is whole.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace

std::optional<int> UacRestart::run(const std::vector<std::string>& arguments)
{
    std::wstring parameters;
    for (const std::string& argument : arguments)
        parameters += (parameters.empty() ? L"" : L" ") + quoted(win32::toWide(argument));
    // The structure below holds bare pointers into this string and parameters, so both must stay
    // unchanged until ShellExecuteExW returns.
    const std::wstring program = ownPath();
    SHELLEXECUTEINFOW execute{};
    execute.cbSize = sizeof execute;
    // Without SEE_MASK_NOCLOSEPROCESS hProcess stays null, and there would be nothing to wait for;
    // with it, this function must close the handle.
    execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    execute.lpVerb = L"runas";
    execute.lpFile = program.c_str();
    execute.lpParameters = parameters.c_str();
    execute.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&execute) || execute.hProcess == nullptr)
        return std::nullopt;  // ERROR_CANCELLED: the user said no
    // The window of the restarted updater is the one the user now works
    // with; this one only hands its exit status on.
    WaitForSingleObject(execute.hProcess, INFINITE);
    // Preset so that a failed query below reports an update that did not complete.
    DWORD status = kExitNotCompleted;
    GetExitCodeProcess(execute.hProcess, &status);
    CloseHandle(execute.hProcess);
    return static_cast<int>(status);
}

bool mayWriteFolder(const std::string& folder)
{
    const std::string probe = folder + "/updater-rights-" + std::to_string(GetCurrentProcessId()) + ".tmp";
    // CREATE_NEW never touches an existing file, and the delete-on-close flag makes CloseHandle
    // remove the probe.
    const HANDLE file = CreateFileW(win32::longPath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return true;
    }
    // A missing folder, for example, gives ERROR_PATH_NOT_FOUND and returns true, so it causes no
    // UAC prompt.
    const DWORD error = GetLastError();
    return error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT && error != ERROR_PRIVILEGE_NOT_HELD;
}

bool runsAsAdministrator()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) &&
                          elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

std::optional<int> restartForFolderRights(const RestartDecision& situation, std::vector<std::string> arguments,
                                          AdministratorRestart& restart,
                                          const std::function<void(const std::string& text)>& tellDeclined)
{
    if (situation.folderWritable || situation.administrator || situation.restartedAlready)
        return std::nullopt;
    // The marker sets restartedAlready in the second process, which stops an endless chain of
    // restarts if the folder still refuses writes there.
    arguments.emplace_back(kRestartedAsAdministrator);
    // The test is for a value being present, so a status of 0 is returned too.
    if (const std::optional<int> status = restart.run(arguments))
        return status;
    tellDeclined(kRightsDeclinedText);
    return kExitNotCompleted;
}

}  // namespace updater
