#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "run_error.h"

// One file of the system's own, for the parts of the platform layer that are
// the same on every system (the PE reader, the SHA-256 of a file, the run
// log, the partial download). Each system has its own implementation
// (posix/native_file.cpp, win32/native_file.cpp). Paths are UTF-8 with "/"
// between folders.
namespace updater {

// What a failed system call said, in the system's own numbers: errno on
// POSIX, GetLastError() on Windows.
struct SystemError {
    unsigned long code = 0;
};

// The system's own text for the error ("No space left on device").
std::string systemErrorText(SystemError error);

// Whether the error means that the disk (or the user's quota) is full.
bool isDiskFull(SystemError error);

// Whether the error means that the file (or its folder) does not exist.
bool isMissing(SystemError error);

// The system's errors for a folder, and for another kind of file (a pipe, a
// device), where a regular file was wanted: EISDIR and EINVAL on POSIX,
// ERROR_DIRECTORY_NOT_SUPPORTED and ERROR_INVALID_FUNCTION on Windows.
SystemError folderNotFileError();
SystemError notRegularFileError();

// The error as the engine's RunError: the number follows the system's code as
// fileError() maps errno, the detail names `path` and the system's text.
RunError systemFileError(SystemError error, const std::string& path);

// A RunError from a failed system call on a file that also keeps the system's
// code, so that a caller can tell a full disk from other failures.
class FileSystemError : public RunError {
public:
    FileSystemError(SystemError error, const std::string& path)
        : RunError(systemFileError(error, path)), error_(error)
    {
    }

    SystemError error() const { return error_; }
    bool diskFull() const { return isDiskFull(error_); }

private:
    SystemError error_;
};

// An open file, closed when the object goes. Move-only. Every failure throws
// FileSystemError naming the file's path.
class NativeFile {
public:
    // What an opened path turned out to be.
    enum class Kind { RegularFile, Folder, Other };

    // Who may read a file that createUnique makes: its owner only, or anyone
    // as with an ordinary file (POSIX: 0600 or 0644; Windows gives every new
    // file its folder's default access either way).
    enum class Access { OwnerOnly, Ordinary };

    // Opens an existing path for reading; never creates anything and never
    // waits on a named pipe. A folder opens too (see kind()).
    static NativeFile openForReading(const std::string& path);

    // Makes a new file "<folder>/<prefix><random letters>" that did not exist
    // before, open for writing. Links at that name are never followed.
    static NativeFile createUnique(const std::string& folder, const std::string& prefix, Access access);

    // Opens the file for appending, made when missing; a link or another
    // kind of file at the path is refused rather than followed.
    static NativeFile openForAppend(const std::string& path);

    // Opens the regular file for writing after its first `keep` bytes, made
    // (empty) when missing: whatever lay beyond them is cut off, and writes
    // go on from there. A link or another kind of file is refused. Throws
    // FileSystemError, also when the file is shorter than `keep`.
    static NativeFile openForContinuing(const std::string& path, std::uint64_t keep);

    NativeFile() = default;
    NativeFile(NativeFile&& other) noexcept;
    NativeFile& operator=(NativeFile&& other) noexcept;
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;
    ~NativeFile();

    bool isOpen() const;
    const std::string& path() const { return path_; }

    Kind kind() const;
    // The size of the file now.
    std::uint64_t size() const;

    // Reads until `size` bytes have come or the file has ended; returns how
    // many were read (fewer only at the end).
    std::size_t read(void* buffer, std::size_t size);

    // Fills `buffer` with the `size` bytes at `offset`; false when the file
    // ends before them. Does not move the position read() reads from.
    bool readAt(std::uint64_t offset, void* buffer, std::size_t size) const;

    // Writes all the bytes (appended, for a file opened by openForAppend).
    // FileSystemError::diskFull() tells a full disk.
    void write(const void* data, std::size_t size);

    // Puts the file's data on disk (fsync, FlushFileBuffers).
    void flush();

    // Closes the file, reporting what only shows at closing; harmless when
    // it is closed already.
    void close();

private:
    // The descriptor (POSIX) or the HANDLE (Windows); -1 when closed, which
    // is INVALID_HANDLE_VALUE too.
    std::intptr_t native_ = -1;
    std::string path_;
};

// The size of the regular file at `path` when it is one (links are not
// followed); nothing when it is missing or something else.
std::optional<std::uint64_t> regularFileSize(const std::string& path);

// Renames `from` to `to`, replacing a file there in one step. Nothing, or
// the system's error.
std::optional<SystemError> renameReplacing(const std::string& from, const std::string& to);

// Nothing when `path` is a folder (links followed); otherwise why not: the
// system's error for a missing path, ENOTDIR (POSIX) or ERROR_DIRECTORY
// (Windows) for something that is no folder.
std::optional<SystemError> whyNotAFolder(const std::string& path);

// Removes the file at `path`; false when it could not.
bool removeFile(const std::string& path);

// Makes the folder at `path` (its parent must exist). Nothing when it has
// been made or is a folder already (a link to one not included); otherwise
// the system's error.
std::optional<SystemError> makeFolder(const std::string& path);

// Removes the folder at `path` when it is empty; false when it is not, or
// could not be removed.
bool removeEmptyFolder(const std::string& path);

}  // namespace updater
