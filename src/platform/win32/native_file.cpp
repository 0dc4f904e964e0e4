/*
 * Implements file access on Win32: an owning wrapper around one open handle, and free functions
 * that work on paths. The open functions turn a UTF-8 path into its long form, open it and hand
 * back a NativeFile, which keeps the handle as an integer, with the path for error messages, and
 * closes it when destroyed. Failures on an open file are thrown as FileSystemError through one
 * helper, while the path functions report theirs in the return value. Functions that rename or
 * remove a name first have the shared background flush release it.
 */
#include "native_file.h"

#include <windows.h>

#include <climits>
#include <cstdio>
#include <utility>

#include "background_flush.h"
#include "name_randomness.h"
#include "win32_error.h"
#include "win32_files.h"

namespace updater {

namespace {

// ERROR_DISK_QUOTA_EXCEEDED, which mingw's headers lack.
constexpr unsigned long kErrorQuotaExceeded = 1295;

HANDLE handleOf(std::intptr_t native)
{
    return reinterpret_cast<HANDLE>(native);
}

std::intptr_t nativeOf(HANDLE handle)
{
    return reinterpret_cast<std::intptr_t>(handle);
}

// The error code is taken by value, so it is fixed before anything done to build the exception can
// change the thread's last error.
[[noreturn]] void fail(DWORD error, const std::string& path)
{
    throw FileSystemError(SystemError{error}, path);
}

// Opens `path` (made when missing) for writing as a file of its own: the
// reparse point itself is opened, so that a link is seen and refused rather
// than followed, and so is a folder. `info` describes what was opened.
HANDLE openPlainFile(const std::string& path, DWORD access, DWORD share, BY_HANDLE_FILE_INFORMATION& info)
{
    const HANDLE handle = CreateFileW(win32::longPath(path).c_str(), access | FILE_READ_ATTRIBUTES, share, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        fail(GetLastError(), path);
    DWORD error = ERROR_SUCCESS;
    if (!GetFileInformationByHandle(handle, &info))
        error = GetLastError();
    else if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))
        error = ERROR_CANT_ACCESS_FILE;
    // The handle is still a bare one here, so it must be closed by hand before the throw; the code
    // was saved earlier because CloseHandle may change the last error.
    if (error != ERROR_SUCCESS) {
        CloseHandle(handle);
        fail(error, path);
    }
    return handle;
}

// Every Win32 read or write takes at most a DWORD's worth.
DWORD chunk(std::size_t size)
{
    // Callers loop, so a smaller piece is enough: 2.5 GiB goes as 1 GiB, 1 GiB and 0.5 GiB.
    // Casting the full size instead would drop its high bits, and 4 GiB would become 0.
    return size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
}

}  // namespace

std::string systemErrorText(SystemError error)
{
    return win32Message(error.code);
}

bool isMissing(SystemError error)
{
    // The second code is what Windows gives when a folder on the way to the name does not exist.
    return error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND;
}

bool isDiskFull(SystemError error)
{
    // A used-up quota counts as a full disk too, even if the volume itself has space left.
    return error.code == ERROR_DISK_FULL || error.code == ERROR_HANDLE_DISK_FULL || error.code == kErrorQuotaExceeded;
}

SystemError folderNotFileError()
{
    return {kErrorFolderNotSupported};
}

SystemError notRegularFileError()
{
    return {ERROR_INVALID_FUNCTION};
}

RunError systemFileError(SystemError error, const std::string& path)
{
    return win32Error(error.code, path);
}

// Unlike openPlainFile, this never makes the file, and a link is followed to its target.
NativeFile NativeFile::openForReading(const std::string& path)
{
    NativeFile file;
    file.path_ = path;
    // Others may go on reading, writing, renaming or deleting the file, as
    // they may on POSIX; a folder opens too, for kind() to tell.
    const HANDLE handle = CreateFileW(win32::longPath(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        fail(GetLastError(), path);
    file.native_ = nativeOf(handle);
    return file;
}

// Tries random names until one is free. Only a name already taken leads to another try, at most
// 100 in all; a different error, such as a missing folder, ends the loop at once. The exception
// names the folder, not the last name tried.
NativeFile NativeFile::createUnique(const std::string& folder, const std::string& prefix, Access)
{
    // An empty folder leaves the name relative; "a" and "a/" both give "a/".
    const std::string base = folder.empty() ? std::string() : (folder.back() == '/' ? folder : folder + "/");
    // Starts as a name clash only so that the loop is entered the first time.
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS);
         ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(randomNameNumber()));
        NativeFile file;
        file.path_ = base + prefix + suffix;
        // CREATE_NEW never follows a link at the name: it fails on any entry.
        const HANDLE handle = CreateFileW(win32::longPath(file.path_).c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            file.native_ = nativeOf(handle);
            return file;
        }
        error = GetLastError();
    }
    fail(error, folder.empty() ? std::string(".") : folder);
}

NativeFile NativeFile::openForAppend(const std::string& path)
{
    NativeFile file;
    file.path_ = path;
    // FILE_APPEND_DATA alone: every write lands at the end, whoever else
    // writes.
    BY_HANDLE_FILE_INFORMATION info{};
    file.native_ = nativeOf(openPlainFile(path, FILE_APPEND_DATA,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, info));
    return file;
}

// Opens the file to go on writing after its first `keep` bytes and drops what follows: with 1000
// bytes and a keep of 600, the last 400 go and the next write lands at 600. A missing file is made
// empty, so it passes only with a keep of 0. Others may read meanwhile but not open it for
// writing.
NativeFile NativeFile::openForContinuing(const std::string& path, std::uint64_t keep)
{
    NativeFile file;
    file.path_ = path;
    BY_HANDLE_FILE_INFORMATION info{};
    const HANDLE handle = openPlainFile(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, info);
    // Stored before the checks below, so that the destructor closes the handle if one of them
    // throws.
    file.native_ = nativeOf(handle);
    const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size < keep)
        fail(ERROR_HANDLE_EOF, path);
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(keep);
    // The order matters: SetEndOfFile cuts the file at the current pointer.
    if (!SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) || !SetEndOfFile(handle))
        fail(GetLastError(), path);
    return file;
}

NativeFile::NativeFile(NativeFile&& other) noexcept
    : native_(std::exchange(other.native_, -1)), path_(std::move(other.path_))
{
}

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept
{
    if (this != &other) {
        if (isOpen())
            CloseHandle(handleOf(native_));
        // The source is left with -1, so that only one object ever closes the handle.
        native_ = std::exchange(other.native_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

NativeFile::~NativeFile()
{
    if (isOpen())
        CloseHandle(handleOf(native_));
}

bool NativeFile::isOpen() const
{
    return native_ != -1 && native_ != 0;
}

NativeFile::Kind NativeFile::kind() const
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handleOf(native_), &info))
        fail(GetLastError(), path_);
    // Tested first because GetFileType reports a folder's handle as a disk file as well.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return Kind::Folder;
    return GetFileType(handleOf(native_)) == FILE_TYPE_DISK ? Kind::RegularFile : Kind::Other;
}

std::uint64_t NativeFile::size() const
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handleOf(native_), &size))
        fail(GetLastError(), path_);
    return static_cast<std::uint64_t>(size.QuadPart);
}

// Goes on until the buffer is full or the file ends, so a result below `size` means the end was
// reached, and 0 for a nonzero size means nothing was left.
std::size_t NativeFile::read(void* buffer, std::size_t size)
{
    auto* into = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < size) {
        DWORD got = 0;
        if (!ReadFile(handleOf(native_), into + total, chunk(size - total), &got, nullptr))
            fail(GetLastError(), path_);
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

// Returns false when the file ends before `size` bytes; those that were there are already in the
// buffer. Reading 10 bytes at 95 of a 100-byte file gets 5, then finds the end at 100. Since the
// shared file pointer moves meanwhile, calls on one object must not overlap with read() or
// write().
bool NativeFile::readAt(std::uint64_t offset, void* buffer, std::size_t size) const
{
    // A positioned read on a handle opened for synchronous use moves the
    // file pointer too: it is put back for read().
    LARGE_INTEGER zero{};
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(handleOf(native_), zero, &position, FILE_CURRENT))
        fail(GetLastError(), path_);
    auto* into = static_cast<char*>(buffer);
    std::size_t done = 0;
    bool whole = true;
    while (done < size) {
        OVERLAPPED at{};
        const std::uint64_t from = offset + done;
        // The 64-bit offset travels in two halves: 0x100000005 becomes 5 here and 1 in OffsetHigh.
        at.Offset = static_cast<DWORD>(from & 0xFFFFFFFFULL);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        DWORD got = 0;
        if (!ReadFile(handleOf(native_), into + done, chunk(size - done), &got, &at)) {
            const DWORD error = GetLastError();
            // With an explicit offset, starting at or past the end is reported as this error
            // rather than as a successful read of 0 bytes.
            if (error == ERROR_HANDLE_EOF) {
                whole = false;
                break;
            }
            fail(error, path_);
        }
        if (got == 0) {
            whole = false;
            break;
        }
        done += got;
    }
    SetFilePointerEx(handleOf(native_), position, nullptr, FILE_BEGIN);
    return whole;
}

void NativeFile::write(const void* data, std::size_t size)
{
    const auto* from = static_cast<const char*>(data);
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(handleOf(native_), from, chunk(size), &written, nullptr))
            fail(GetLastError(), path_);
        // Not an error by itself, but trying again would never end.
        if (written == 0)
            fail(ERROR_WRITE_FAULT, path_);
        from += written;
        size -= written;
    }
}

void NativeFile::flush()
{
    if (!FlushFileBuffers(handleOf(native_)))
        fail(GetLastError(), path_);
}

void NativeFile::close()
{
    if (!isOpen())
        return;
    // The handle is given up before the result is known, so the destructor does not close it a
    // second time after a failure. Only this way of closing reports an error; the destructor
    // ignores it. Calling it again does nothing.
    if (!CloseHandle(handleOf(std::exchange(native_, -1))))
        fail(GetLastError(), path_);
}

// An empty file gives 0, while no value means a folder, a link, a missing name or a failed query.
std::optional<std::uint64_t> regularFileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(win32::longPath(path).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
        return std::nullopt;
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// No value means success. The move returns only once it has reached the disk, and as copying is
// not allowed, it fails between two volumes.
std::optional<SystemError> renameReplacing(const std::string& from, const std::string& to)
{
    win32::backgroundFlush().release(from);
    win32::backgroundFlush().release(to);
    if (!MoveFileExW(win32::longPath(from).c_str(), win32::longPath(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return SystemError{GetLastError()};
    return std::nullopt;
}

// No value means the path is a folder. A link to a folder passes too, as it carries the directory
// attribute, whereas makeFolder refuses one.
std::optional<SystemError> whyNotAFolder(const std::string& path)
{
    const DWORD attributes = GetFileAttributesW(win32::longPath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return SystemError{GetLastError()};
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return SystemError{ERROR_DIRECTORY};
    return std::nullopt;
}

// DeleteFileW refuses a read-only file, so that gives false like any other failure.
bool removeFile(const std::string& path)
{
    win32::backgroundFlush().release(path);
    return DeleteFileW(win32::longPath(path).c_str()) != 0;
}

// A folder that already exists counts as success, so repeating the call does no harm. A file or a
// link holding the name gives ERROR_DIRECTORY; other errors are returned as they came.
std::optional<SystemError> makeFolder(const std::string& path)
{
    if (CreateDirectoryW(win32::longPath(path).c_str(), nullptr))
        return std::nullopt;
    // Read before the attributes are queried, since that call can replace the last error.
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(win32::longPath(path).c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return std::nullopt;
    return SystemError{error == ERROR_ALREADY_EXISTS ? static_cast<DWORD>(ERROR_DIRECTORY) : error};
}

// Windows removes only an empty folder, so contents are never lost: the result is then false.
bool removeEmptyFolder(const std::string& path)
{
    win32::backgroundFlush().release(path);
    return RemoveDirectoryW(win32::longPath(path).c_str()) != 0;
}

}  // namespace updater
