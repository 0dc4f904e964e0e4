/*
 * Tells how many bytes an unprivileged process may still use on a folder's file system, or nothing
 * when that cannot be read.
 */
#include <fcntl.h>
#include <sys/statvfs.h>

#include <limits>

#include "file_descriptor.h"
#include "free_space.h"

namespace updater {

std::optional<std::uint64_t> freeBytesIn(const std::string& folder)
{
    const FileDescriptor fd(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct statvfs info {};
    if (!fd.valid() || fstatvfs(fd.get(), &info) != 0)
        return std::nullopt;
    std::uint64_t bytes = 0;
    // A product past 64 bits becomes the largest value instead of wrapping to a small one.
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(info.f_bavail), static_cast<std::uint64_t>(info.f_frsize),
                               &bytes))
        return std::numeric_limits<std::uint64_t>::max();
    return bytes;
}

}  // namespace updater
