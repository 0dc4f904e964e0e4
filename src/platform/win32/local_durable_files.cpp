#include "local_durable_files.h"

#include <windows.h>

#include "background_flush.h"
#include "native_file.h"
#include "path_names.h"
#include "run_error.h"
#include "win32_error.h"
#include "win32_files.h"
#include "written_files.h"

namespace updater {
namespace {

std::string folderOf(const std::string& path)
{
    const std::string folder = splitLastComponent(path).first;
    return folder.empty() ? "." : folder;
}

// Whether a flush failed only because this file system or this user cannot
// flush that kind of handle, which is no lost data.
bool flushNotOffered(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_HANDLE;
}

// Flushes a folder's entries where the file system offers it. Throws RunError
// when the system reports that something could not be written.
void flushFolder(const std::string& folder)
{
    // FlushFileBuffers takes a handle with write access, which a folder gives
    // only to one who may add files to it.
    const win32::Handle handle(CreateFileW(win32::longPath(folder).c_str(), GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid())
        return;
    if (!FlushFileBuffers(handle.get()) && !flushNotOffered(GetLastError()))
        throw win32Error(GetLastError(), folder);
}

// Flushes the whole volume that holds `folder`; false when Windows does not
// let this process (only administrators may).
bool flushVolume(const std::string& folder)
{
    const std::wstring path = win32::longPath(folder);
    wchar_t mountPoint[MAX_PATH + 1] = {};
    wchar_t volume[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(path.c_str(), mountPoint, MAX_PATH) ||
        !GetVolumeNameForVolumeMountPointW(mountPoint, volume, MAX_PATH))
        return false;
    std::wstring device = volume;
    // "\\?\Volume{...}\" names the root folder; without the "\" the volume.
    if (!device.empty() && device.back() == L'\\')
        device.pop_back();
    const win32::Handle handle(CreateFileW(device.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    if (!handle.valid())
        return false;
    if (!FlushFileBuffers(handle.get())) {
        if (flushNotOffered(GetLastError()))
            return false;
        throw win32Error(GetLastError(), folder);
    }
    return true;
}

}  // namespace

std::optional<std::string> LocalDurableFiles::read(const std::string& path, std::size_t limit) const
{
    const win32::Handle file(CreateFileW(win32::longPath(path).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return std::nullopt;
        throw win32Error(error, path);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.get(), &info))
        throw win32Error(GetLastError(), path);
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT) ||
        GetFileType(file.get()) != FILE_TYPE_DISK)
        throw RunError(ErrorNumber::PathFileAccess, windowsPath(path) + " (to nie jest zwykły plik)");
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > limit)
        throw RunError(ErrorNumber::PathFileAccess, windowsPath(path) + " (plik jest zbyt duży)");

    // The size may change after it was taken: the reading is held to the
    // limit too.
    std::string content(limit + 1, '\0');
    std::size_t total = 0;
    while (total < content.size()) {
        DWORD got = 0;
        const std::size_t want = content.size() - total;
        if (!ReadFile(file.get(), content.data() + total, want > 0x40000000 ? 0x40000000 : static_cast<DWORD>(want),
                      &got, nullptr))
            throw win32Error(GetLastError(), path);
        if (got == 0)
            break;
        total += got;
    }
    if (total > limit)
        throw RunError(ErrorNumber::PathFileAccess, windowsPath(path) + " (plik jest zbyt duży)");
    content.resize(total);
    return content;
}

void LocalDurableFiles::write(const std::string& path, const std::string& content)
{
    const auto [folderPart, name] = splitLastComponent(path);
    const std::string folder = folderPart.empty() ? "." : folderPart;
    NativeFile file = NativeFile::createUnique(folder, "." + name + ".tmp-", NativeFile::Access::Ordinary);
    const std::string temporary = file.path();
    try {
        file.write(content.data(), content.size());
        file.flush();
        file.close();
        if (const std::optional<SystemError> error = renameReplacing(temporary, path))
            throw systemFileError(*error, path);
    } catch (const RunError&) {
        file = NativeFile();
        removeFile(temporary);
        throw;
    }
}

void LocalDurableFiles::remove(const std::string& path)
{
    win32::backgroundFlush().release(path);
    if (!DeleteFileW(win32::longPath(path).c_str())) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            throw win32Error(error, path);
        return;
    }
    flushFolder(folderOf(path));
}

void LocalDurableFiles::flushFileSystem(const std::string& folder)
{
    if (const std::optional<SystemError> error = whyNotAFolder(folder))
        throw systemFileError(*error, folder);
    win32::backgroundFlush().wait();
    const std::vector<std::string> changed = win32::takeChangedFolders(folder);
    if (flushVolume(folder))
        return;
    for (const std::string& each : changed)
        flushFolder(each);
    flushFolder(folder);
}

}  // namespace updater
