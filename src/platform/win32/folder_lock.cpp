#include "folder_lock.h"

#include "run_error.h"
#include "win32_error.h"

namespace updater {

FolderLock::FolderLock(const std::string& folder)
{
    const std::string path = folder + "/" + kFileName;
    const std::wstring wide = win32::longPath(path);
    // Others may read, write or delete the file: only the lock says who
    // holds the folder. A lock file that exists can be locked through a
    // read-only handle, so a folder made read-only after the first run still
    // works.
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    constexpr DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    file_ = win32::Handle(
        CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, flags, nullptr));
    if (!file_.valid()) {
        const DWORD createError = GetLastError();
        file_ = win32::Handle(CreateFileW(wide.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, flags, nullptr));
        if (!file_.valid())
            throw win32Error(createError, path);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file_.get(), &info))
        throw win32Error(GetLastError(), path);
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        throw win32Error(ERROR_CANT_ACCESS_FILE, path);

    OVERLAPPED whole{};
    if (!LockFileEx(file_.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        const DWORD error = GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            throw FolderBusy(path);
        throw win32Error(error, path);
    }
}

}  // namespace updater
