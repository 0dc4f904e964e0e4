/*
 * Wraps one POSIX descriptor in a move-only owner and adds a few operations on paths. Each opener
 * stores the path before it opens, so that a failure thrown by a later call can still name the
 * file. Members throw FileSystemError through fail, while the free functions hand a failure back
 * as a value, an empty result or false. Errors travel as plain errno numbers inside SystemError.
 */
#include "native_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "file_descriptor.h"
#include "name_randomness.h"

namespace updater {

namespace {

int descriptor(std::intptr_t native)
{
    return static_cast<int>(native);
}

[[noreturn]] void fail(int error, const std::string& path)
{
    throw FileSystemError(SystemError{static_cast<unsigned long>(error)}, path);
}

}  // namespace

std::string systemErrorText(SystemError error)
{
    return std::strerror(static_cast<int>(error.code));
}

bool isMissing(SystemError error)
{
    // A missing parent folder gives ENOENT as well, but a path that runs through a file gives
    // ENOTDIR and does not count.
    return error.code == ENOENT;
}

bool isDiskFull(SystemError error)
{
    // A used-up quota counts as a full disk, even if the disk itself has room.
    return error.code == ENOSPC || error.code == EDQUOT;
}

SystemError folderNotFileError()
{
    return {EISDIR};
}

SystemError notRegularFileError()
{
    return {EINVAL};
}

RunError systemFileError(SystemError error, const std::string& path)
{
    return fileError(static_cast<int>(error.code), path);
}

// What was opened is not checked: a folder opens read-only too, and kind() tells afterwards.
NativeFile NativeFile::openForReading(const std::string& path)
{
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer;
    // it changes nothing for a regular file.
    NativeFile file;
    file.path_ = path;
    file.native_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file.native_ < 0)
        fail(errno, path);
    return file;
}

NativeFile NativeFile::createUnique(const std::string& folder, const std::string& prefix, Access access)
{
    const std::string base = folder.empty() ? std::string() : (folder.back() == '/' ? folder : folder + "/");
    // Starting from EEXIST lets the loop begin; after that only a name already taken earns another
    // try, and other errors end it at once.
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        char suffix[16];
        // Padded to eight hex digits, so 255 gives "000000ff".
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(randomNameNumber()));
        NativeFile file;
        file.path_ = base + prefix + suffix;
        // O_EXCL makes the check for an existing name and the creation one step, so a file of that
        // name is never opened or overwritten.
        file.native_ = ::open(file.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
        if (file.native_ >= 0) {
            // Set as a whole, past the umask, as mkstemp's files are.
            if (access == Access::Ordinary && fchmod(descriptor(file.native_), 0644) != 0)
                fail(errno, file.path_);
            return file;
        }
        error = errno;
    }
    fail(error, folder.empty() ? std::string(".") : folder);
}

NativeFile NativeFile::openForAppend(const std::string& path)
{
    NativeFile file;
    file.path_ = path;
    file.native_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    if (file.native_ < 0)
        fail(errno, path);
    return file;
}

// With keep at 100, a file of 150 bytes is cut to 100, one of 100 is left alone and one of 60 is
// refused; writing then goes on at byte 100.
NativeFile NativeFile::openForContinuing(const std::string& path, std::uint64_t keep)
{
    NativeFile file;
    file.path_ = path;
    file.native_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644);
    if (file.native_ < 0)
        fail(errno, path);
    struct stat facts {};
    if (::fstat(descriptor(file.native_), &facts) != 0)
        fail(errno, path);
    if (!S_ISREG(facts.st_mode))
        fail(EINVAL, path);
    // Seeking past the end of a shorter file would leave a gap of zeros before the new data.
    if (static_cast<std::uint64_t>(facts.st_size) < keep)
        fail(ESPIPE, path);
    // Cut only when there is something to cut: ext4 takes a truncation to
    // zero for a file being rewritten and writes its new data out at
    // closing, which a part that is deleted soon after never needs.
    const bool longer = static_cast<std::uint64_t>(facts.st_size) > keep;
    // The seek is needed even after a cut, since the file was opened at position 0 and ftruncate
    // does not move it.
    if ((longer && ::ftruncate(descriptor(file.native_), static_cast<off_t>(keep)) != 0) ||
        ::lseek(descriptor(file.native_), static_cast<off_t>(keep), SEEK_SET) < 0)
        fail(errno, path);
    return file;
}

NativeFile::NativeFile(NativeFile&& other) noexcept
    : native_(std::exchange(other.native_, -1)), path_(std::move(other.path_))
{
}

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept
{
    // Without this test, a move onto itself would close the descriptor and then keep its number.
    if (this != &other) {
        if (native_ >= 0)
            ::close(descriptor(native_));
        native_ = std::exchange(other.native_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

NativeFile::~NativeFile()
{
    // A failure here is lost; call close() first to hear of it.
    if (native_ >= 0)
        ::close(descriptor(native_));
}

bool NativeFile::isOpen() const
{
    return native_ >= 0;
}

NativeFile::Kind NativeFile::kind() const
{
    struct stat info {};
    if (::fstat(descriptor(native_), &info) != 0)
        fail(errno, path_);
    if (S_ISREG(info.st_mode))
        return Kind::RegularFile;
    return S_ISDIR(info.st_mode) ? Kind::Folder : Kind::Other;
}

std::uint64_t NativeFile::size() const
{
    struct stat info {};
    if (::fstat(descriptor(native_), &info) != 0)
        fail(errno, path_);
    return static_cast<std::uint64_t>(info.st_size);
}

std::size_t NativeFile::read(void* buffer, std::size_t size)
{
    const ssize_t got = readAll(descriptor(native_), buffer, size);
    if (got < 0)
        fail(errno, path_);
    return static_cast<std::size_t>(got);
}

// Leaves the file position alone. Asking for 20 bytes at offset 90 of a 100-byte file reads 10,
// then meets the end and returns false with the buffer partly filled.
bool NativeFile::readAt(std::uint64_t offset, void* buffer, std::size_t size) const
{
    auto* to = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(descriptor(native_), to + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, path_);
        }
        if (got == 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

void NativeFile::write(const void* data, std::size_t size)
{
    if (!writeAll(descriptor(native_), data, size))
        fail(errno, path_);
}

void NativeFile::flush()
{
    if (::fsync(descriptor(native_)) != 0)
        fail(errno, path_);
}

void NativeFile::close()
{
    if (native_ < 0)
        return;
    // Marked closed before the result is known: Linux frees the number even when close fails, and
    // a second close could hit a file opened since.
    if (::close(descriptor(std::exchange(native_, -1))) != 0)
        fail(errno, path_);
}

std::optional<std::uint64_t> regularFileSize(const std::string& path)
{
    struct stat info {};
    // lstat does not follow links, so a symbolic link gives no size, even one to a regular file.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::optional<SystemError> renameReplacing(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return SystemError{static_cast<unsigned long>(errno)};
    return std::nullopt;
}

std::optional<SystemError> whyNotAFolder(const std::string& path)
{
    struct stat info {};
    // Unlike regularFileSize, this follows links, so a link to a folder passes.
    if (::stat(path.c_str(), &info) != 0)
        return SystemError{static_cast<unsigned long>(errno)};
    if (!S_ISDIR(info.st_mode))
        return SystemError{ENOTDIR};
    return std::nullopt;
}

bool removeFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

std::optional<SystemError> makeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) == 0)
        return std::nullopt;
    // Saved because lstat may overwrite errno.
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return std::nullopt;
    // EEXIST remaining here means that the name is not seen to be a folder, a link to one
    // included, so ENOTDIR is reported.
    return SystemError{static_cast<unsigned long>(error == EEXIST ? ENOTDIR : error)};
}

bool removeEmptyFolder(const std::string& path)
{
    // rmdir refuses a folder that still has entries, so no contents are lost.
    return ::rmdir(path.c_str()) == 0;
}

}  // namespace updater
