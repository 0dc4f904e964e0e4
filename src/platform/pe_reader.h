#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

#include "run_error.h"

namespace updater {

// Bounded random-access reads from one file whose contents cannot be trusted,
// such as a PE image with offsets taken from the image itself. Every read is
// checked against the file's size, taken once when the file is opened; nothing
// outside the file is ever read, and the file is never loaded whole.
class PeReader {
public:
    // Opens the file for reading. Throws RunError (fileError) when it cannot
    // be opened or examined, or is a folder or another non-regular file.
    explicit PeReader(const std::string& path)
        : path_(path)
    {
        // O_NONBLOCK keeps the open of a named pipe from waiting for a writer;
        // such a file is refused below anyway.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd_ < 0)
            throw fileError(errno, path_);
        struct stat facts {};
        if (::fstat(fd_, &facts) != 0) {
            const int error = errno;
            ::close(fd_);
            throw fileError(error, path_);
        }
        if (!S_ISREG(facts.st_mode)) {
            ::close(fd_);
            throw fileError(S_ISDIR(facts.st_mode) ? EISDIR : EINVAL, path_);
        }
        size_ = static_cast<std::uint64_t>(facts.st_size);
    }

    ~PeReader() { ::close(fd_); }

    PeReader(const PeReader&) = delete;
    PeReader& operator=(const PeReader&) = delete;

    // The file's size when it was opened.
    std::uint64_t size() const { return size_; }

    // Fills `out` with the `count` bytes at `offset`. False when that range
    // does not lie wholly inside the file (or the file has shrunk since it was
    // opened). Throws RunError (fileError) when the system fails to read.
    bool read(std::uint64_t offset, void* out, std::size_t count) const
    {
        if (offset > size_ || count > size_ - offset)
            return false;
        auto* to = static_cast<unsigned char*>(out);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(fd_, to + done, count - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                throw fileError(errno, path_);
            }
            if (got == 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

namespace pe {

// The little-endian 16-bit field at `at`; the caller guarantees two bytes.
inline std::uint16_t le16(const unsigned char* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// The little-endian 32-bit field at `at`; the caller guarantees four bytes.
inline std::uint32_t le32(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8)
        | (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

}  // namespace pe
}  // namespace updater
