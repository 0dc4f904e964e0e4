/*
 * Finds the folder that holds the running executable, as UTF-8 text with "/" between folders and
 * none at the end. executablePath asks Windows for the path and resolves links through an open
 * handle, falling back to the unresolved path when that fails; programFolder then converts it and
 * cuts off the file name.
 */
#include "program_folder.h"

#include <windows.h>

#include <stdexcept>
#include <string>

#include "wide_text.h"

namespace updater {
namespace {

// The path of the running executable, links and junctions resolved.
std::wstring executablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            throw std::runtime_error("nie można ustalić katalogu programu aktualizującego");
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    // Access 0 asks for no read or write rights, and sharing everything avoids a conflict with
    // others who have the file open.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return path;
    std::wstring real(path.size() + 64, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, real.data(), static_cast<DWORD>(real.size()), FILE_NAME_NORMALIZED);
    // When the buffer is too small the result is the size needed; otherwise it is the length
    // without the terminating null. One larger retry is made, and the check after CloseHandle
    // catches a second failure.
    if (length >= real.size()) {
        real.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, real.data(), static_cast<DWORD>(real.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(file);
    if (length == 0 || length >= real.size())
        return path;
    real.resize(length);
    // "\\?\C:\..." is "C:\..."; "\\?\UNC\server\share" is "\\server\share".
    if (real.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return L"\\" + real.substr(7);
    // Tested after the UNC form, which begins with the same four characters: cutting only those
    // would leave "UNC\server\share".
    if (real.rfind(L"\\\\?\\", 0) == 0)
        return real.substr(4);
    return real;
}

}  // namespace

std::string programFolder()
{
    std::string folder = win32::fromWide(executablePath());
    // Inside the program every path separates its folders with "/", as on
    // Linux; messages show them with "\" again.
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    // "C:/App/updater.exe" is cut to "C:/App".
    const auto slash = folder.rfind('/');
    if (slash == std::string::npos)
        throw std::runtime_error("nie można ustalić katalogu programu aktualizującego");
    folder.resize(slash);
    return folder;
}

}  // namespace updater
