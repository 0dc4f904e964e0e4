#include "file_descriptor.h"

#include <cerrno>

namespace updater {

namespace {

// readRest() reads a piece of this size at a time.
constexpr std::size_t kReadPieceBytes = 64 * 1024;

}  // namespace

ssize_t readAll(int fd, void* buffer, std::size_t size)
{
    auto* into = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < size) {
        const ssize_t got = ::read(fd, into + total, size - total);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        total += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(total);
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const auto* from = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, from, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Not an error by itself, but trying again would never end.
        if (written == 0) {
            errno = EIO;
            return false;
        }
        from += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

std::optional<std::string> readRest(int fd, std::size_t limit)
{
    std::string text;
    while (text.size() <= limit) {
        // One byte past the limit is enough to tell that the file exceeds it.
        const std::size_t left = limit - text.size();
        const std::size_t want = left < kReadPieceBytes ? left + 1 : kReadPieceBytes;
        const std::size_t before = text.size();
        text.resize(before + want);
        const ssize_t got = readAll(fd, text.data() + before, want);
        if (got < 0)
            return std::nullopt;
        text.resize(before + static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < want)
            break;
    }
    return text;
}

}  // namespace updater
