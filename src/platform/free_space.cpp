#include "free_space.h"

#include <sys/statvfs.h>

#include <limits>

namespace updater {

std::optional<std::uint64_t> freeBytesOf(int folderFd)
{
    struct statvfs info {};
    if (fstatvfs(folderFd, &info) != 0)
        return std::nullopt;
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(info.f_bavail), static_cast<std::uint64_t>(info.f_frsize),
                               &bytes))
        return std::numeric_limits<std::uint64_t>::max();
    return bytes;
}

}  // namespace updater
