/*
 * Keeps one release sequence in a small text file. Reading takes in the whole file under a size
 * limit and tells an absent record (nothing) from an unusable one (an exception), so damage does
 * not pass for a first installation. Writing depends on its order: the temporary file is filled,
 * flushed and closed before the rename, and the folder is flushed last.
 */
#include "installed_release_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "file_descriptor.h"
#include "release_refusal.h"
#include "run_error.h"

namespace updater {
namespace {

// More than any record holds: a larger file is not read.
constexpr std::size_t kMaxRecordSize = 256;

void writeAll(int fd, std::string_view bytes, const std::string& path)
{
    // One write may take only part of the bytes, so the loop goes on with the rest; a call
    // interrupted by a signal is repeated.
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw fileError(errno, path);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

InstalledReleaseFile::InstalledReleaseFile(std::string programFolder)
    : folder_(std::move(programFolder)), path_(folder_ + "/" + std::string(kInstalledReleaseFileName))
{
}

std::optional<std::uint64_t> InstalledReleaseFile::highestInstalled() const
{
    // Never through a link: the record is the updater's own file.
    FileDescriptor fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.valid()) {
        if (errno == ENOENT)
            return std::nullopt;
        // With O_NOFOLLOW, open reports ELOOP when the last component is a link.
        if (errno == ELOOP)
            throw ReleaseRefusal::stateUnreadable(path_, "to dowiązanie symboliczne");
        throw fileError(errno, path_);
    }
    struct stat facts {};
    if (::fstat(fd.get(), &facts) != 0)
        throw fileError(errno, path_);
    // Examines the open descriptor, not the path, so the file checked is the one read. A named
    // pipe gets as far as this check because O_NONBLOCK keeps open from waiting for a writer.
    if (!S_ISREG(facts.st_mode))
        throw ReleaseRefusal::stateUnreadable(path_, "to nie jest zwykły plik");

    std::string text;
    char buffer[kMaxRecordSize + 1];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw fileError(errno, path_);
        }
        text.append(buffer, static_cast<std::size_t>(got));
        // Counts the bytes that really came, so a file that grows while being read is caught too:
        // 256 bytes pass, 257 do not.
        if (text.size() > kMaxRecordSize)
            throw ReleaseRefusal::stateUnreadable(path_, "plik jest za duży");
    }
    const auto sequence = parseInstalledReleaseText(text);
    if (!sequence)
        throw ReleaseRefusal::stateUnreadable(path_, "nieprawidłowa zawartość");
    return sequence;
}

void InstalledReleaseFile::recordInstalled(std::uint64_t sequence)
{
    const std::string temporary = path_ + ".new";
    // A file left by an interrupted write is replaced, never written through.
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT)
        throw fileError(errno, temporary);
    // O_EXCL makes open fail if anything has appeared at the name since the unlink.
    FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.valid())
        throw fileError(errno, temporary);
    try {
        writeAll(fd.get(), installedReleaseText(sequence), temporary);
        // Without the flush before the rename, a crash could leave the record's name on a file
        // whose data never reached the disk. Closing is checked as well, since some file systems
        // report a failed write only then.
        if (::fsync(fd.get()) != 0 || fd.close() != 0)
            throw fileError(errno, temporary);
        if (::rename(temporary.c_str(), path_.c_str()) != 0)
            throw fileError(errno, path_);
    } catch (const RunError&) {
        ::unlink(temporary.c_str());
        throw;
    }
    // The rename is durable only once the folder's entry is on disk.
    FileDescriptor folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.valid() || ::fsync(folder.get()) != 0)
        throw fileError(errno, folder_);
}

}  // namespace updater
