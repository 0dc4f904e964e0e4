#include "real_path.h"

#include <windows.h>

#include <string>

#include "utf8_paths.h"
#include "wide_text.h"
#include "win32_files.h"

namespace updater {

namespace fs = std::filesystem;

fs::path realPath(const fs::path& path, std::error_code& error)
{
    error.clear();
    // Opening follows every junction and link on the way; the handle then
    // knows the one place it leads to.
    const win32::Handle opened = win32::openForFacts(pathToUtf8(path));
    if (!opened.valid()) {
        error.assign(static_cast<int>(GetLastError()), std::system_category());
        return {};
    }
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(opened.get(), name.data(), static_cast<DWORD>(name.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) {
            error.assign(static_cast<int>(GetLastError()), std::system_category());
            return {};
        }
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(length);
    }
    // The final path comes in the long form, which paths the user gives
    // never have: "\\?\C:\..." is "C:\...", "\\?\UNC\server\..." is
    // "\\server\...".
    if (name.rfind(L"\\\\?\\UNC\\", 0) == 0)
        return fs::path(L"\\\\" + name.substr(8));
    if (name.rfind(L"\\\\?\\", 0) == 0)
        return fs::path(name.substr(4));
    return fs::path(name);
}

fs::path realPathOfNew(const fs::path& path, std::error_code& error)
{
    error.clear();
    // Windows itself reads ".." by the letters of a path (GetFullPathName),
    // not by where a junction before it leads.
    const fs::path absolute = fs::absolute(path, error).lexically_normal();
    if (error)
        return {};
    // The longest part that exists, resolved; the rest as it is written.
    fs::path existing = absolute;
    fs::path rest;
    for (;;) {
        if (GetFileAttributesW(win32::longPath(pathToUtf8(existing)).c_str()) != INVALID_FILE_ATTRIBUTES)
            break;
        const DWORD cause = GetLastError();
        if (cause != ERROR_FILE_NOT_FOUND && cause != ERROR_PATH_NOT_FOUND)
            break;  // realPath tells why it cannot be examined
        if (!existing.has_relative_path())
            return absolute;  // not even the drive or share is there
        if (existing.has_filename())
            rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        existing = existing.parent_path();
    }
    const fs::path real = realPath(existing, error);
    if (error)
        return {};
    return rest.empty() ? real : real / rest;
}

}  // namespace updater
