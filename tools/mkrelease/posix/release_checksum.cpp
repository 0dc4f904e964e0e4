/*
 * Sums a file in fixed memory: releaseChecksum reads it block by block into one buffer and feeds
 * each block to a ChecksumAccumulator, while OpenFile closes the descriptor on every way out,
 * exceptions included.
 */
#include "release_checksum.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "file_checksum.h"
#include "run_error.h"

namespace updater {
namespace {

// Large enough that system calls cost nothing next to the summing, small
// enough to stay in the cache.
constexpr std::size_t kBlockSize = 256 * 1024;

class OpenFile {
public:
    explicit OpenFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        // Nothing is left to close here, and the destructor does not run after this throw.
        if (fd_ < 0)
            throw fileError(errno, path);
    }
    ~OpenFile() { ::close(fd_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

long releaseChecksum(const std::string& path)
{
    OpenFile file(path);
    ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    const auto block = std::make_unique<char[]>(kBlockSize);
    ChecksumAccumulator sum;
    for (;;) {
        // A read may return less than a block, so only got bytes are summed; 0 means the end of
        // the file.
        const ssize_t got = ::read(file.fd(), block.get(), kBlockSize);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw fileError(errno, path);
        }
        if (got == 0)
            break;
        sum.add(block.get(), static_cast<std::size_t>(got));
    }
    return static_cast<long>(sum.result());
}

}  // namespace updater
