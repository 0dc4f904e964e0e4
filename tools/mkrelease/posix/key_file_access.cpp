/*
 * Writes and reads a key file through one descriptor each, so the checks and fchmod apply to the
 * file that was opened, not to whatever the path names later. Interrupted calls are repeated and
 * partial reads or writes continued.
 */
#include "key_file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "file_descriptor.h"

namespace updater {

void writeOwnerOnlyFile(const std::filesystem::path& file, std::string_view bytes)
{
    // O_EXCL fails if the name is taken, even by a dangling link, so past this point the file is
    // one made here and fail may unlink it.
    FileDescriptor fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) {
        if (errno == EEXIST)
            throw keyFileError(file, "exists already; a key file is never replaced");
        throw keyFileError(file, "cannot be made: " + std::string(std::strerror(errno)));
    }
    // The cause comes in by value because unlink may overwrite errno.
    const auto fail = [&](int cause) {
        ::unlink(file.c_str());
        return keyFileError(file, "cannot be written: " + std::string(std::strerror(cause)));
    };
    // The mode asked of open() passes through the umask, which may keep bits
    // but never adds any; fchmod makes it exactly 0600.
    if (::fchmod(fd.get(), 0600) != 0)
        throw fail(errno);
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd.get(), rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw fail(errno);
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // The result of close is checked as well, so an error reported only at closing still removes
    // the file.
    if (::fsync(fd.get()) != 0 || fd.close() != 0)
        throw fail(errno);
}

std::string readKeyFile(const std::filesystem::path& file, std::ostream& log)
{
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the S_ISREG
    // test then refuses it.
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid())
        throw keyFileError(file, "cannot be read: " + std::string(std::strerror(errno)));
    struct stat facts {};
    if (::fstat(fd.get(), &facts) != 0)
        throw keyFileError(file, "cannot be read: " + std::string(std::strerror(errno)));
    if (!S_ISREG(facts.st_mode))
        throw keyFileError(file, "is not a regular file");
    if (static_cast<std::uintmax_t>(facts.st_size) > kMaxKeyFileSize)
        throw keyFileError(file, "is too large to be a key file");
    // Mode 0640 leaves 040 and warns, 0600 leaves 0; the key is read either way.
    if ((facts.st_mode & 077) != 0)
        log << "mkrelease: warning: the key file " << file.string()
            << " can be read by other users; keep it private (chmod 600)\n";

    // One byte above the limit: a file that grew after fstat fills all 65537 bytes and is refused
    // below, while one of exactly 65536 passes.
    std::string pem(kMaxKeyFileSize + 1, '\0');
    std::size_t size = 0;
    for (;;) {
        const ssize_t got = ::read(fd.get(), pem.data() + size, pem.size() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw keyFileError(file, "cannot be read: " + std::string(std::strerror(errno)));
        if (got == 0 || (size += static_cast<std::size_t>(got)) == pem.size())
            break;
    }
    if (size > kMaxKeyFileSize)
        throw keyFileError(file, "is too large to be a key file");
    pem.resize(size);
    return pem;
}

}  // namespace updater
