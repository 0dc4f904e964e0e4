// A second process for the Win32 file layer's tests. Paths are UTF-8.
//   win32_helper hold PATH MARKER     opens PATH for reading, sharing nothing
//                                     but reading (no FILE_SHARE_DELETE),
//                                     makes MARKER, then waits to be ended
//   win32_helper lock FOLDER MARKER   takes FOLDER's FolderLock, makes
//                                     MARKER, then waits to be ended; exits
//                                     with 3 at once when the folder is busy
//   win32_helper self-update          keeps its own file in backup/ beside
//                                     it (keepReplacing) and deletes it
//                                     (deleteFile), as an update of the
//                                     updater does; 0, or 1 with the error
//   win32_helper PATH                 as a notes viewer: writes its command
//                                     line's arguments and how its window
//                                     was asked to show into PATH.seen
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "folder_lock.h"
#include "local_file_system.h"
#include "path_names.h"
#include "run_error.h"
#include "wide_text.h"
#include "win32_files.h"

namespace {

using updater::win32::fromWide;
using updater::win32::longPath;

std::vector<std::string> arguments()
{
    int count = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i)
        result.push_back(fromWide(list[i]));
    LocalFree(list);
    return result;
}

bool writeText(const std::string& path, const std::string& text)
{
    const HANDLE file =
        CreateFileW(longPath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool done = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
    CloseHandle(file);
    return done;
}

std::string ownPath()
{
    std::wstring name(32768, L'\0');
    name.resize(GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size())));
    std::string path = fromWide(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

}  // namespace

int main()
{
    const std::vector<std::string> args = arguments();
    if (args.size() == 4 && args[1] == "hold") {
        const HANDLE file = CreateFileW(longPath(args[2]).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return 2;
        writeText(args[3], "held");
        Sleep(INFINITE);
    }
    if (args.size() == 4 && args[1] == "lock") {
        try {
            updater::FolderLock lock(args[2]);
            writeText(args[3], "locked");
            Sleep(INFINITE);
        } catch (const updater::FolderBusy&) {
            return 3;
        }
    }
    if (args.size() == 2 && args[1] == "self-update") {
        const std::string own = ownPath();
        const auto [folder, name] = updater::splitLastComponent(own);
        try {
            updater::LocalFileSystem files;
            files.keepReplacing(own, folder + "/backup/" + name);
            files.deleteFile(own);
            return 0;
        } catch (const updater::RunError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
    }
    if (args.size() == 2) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        GetStartupInfoW(&startup);
        std::string report;
        for (std::size_t i = 1; i < args.size(); ++i)
            report += args[i] + "\n";
        report += (startup.dwFlags & STARTF_USESHOWWINDOW) ? std::to_string(startup.wShowWindow) : "default";
        return writeText(args[1] + ".seen", report) ? 0 : 2;
    }
    return 4;
}
