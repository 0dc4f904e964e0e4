#include "free_space.h"

#include <fcntl.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "file_descriptor.h"

namespace updater {

std::optional<std::uint64_t> freeBytesIn(const std::string& folder)
{
    const FileDescriptor fd(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct statvfs info {};
    if (!fd.valid() || fstatvfs(fd.get(), &info) != 0)
        return std::nullopt;
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(info.f_bavail), static_cast<std::uint64_t>(info.f_frsize),
                               &bytes))
        return std::numeric_limits<std::uint64_t>::max();
    return bytes;
}

SpaceForWrite spaceForWrite(const FreeSpaceProbe& probe, const std::string& folder, std::uint64_t bytes,
                            std::uint64_t floor)
{
    const std::optional<std::uint64_t> free = probe ? probe(folder) : std::nullopt;
    if (!free)
        return {};
    return {bytes <= *free && *free - bytes >= floor, *free};
}

bool isDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

std::string sizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t mebibyte = 1024 * 1024;
    if (bytes < mebibyte)
        return std::to_string(bytes) + " B";
    std::uint64_t whole = bytes / mebibyte;
    std::uint64_t tenth = ((bytes % mebibyte) * 10 + mebibyte / 2) / mebibyte;
    if (tenth == 10) {
        ++whole;
        tenth = 0;
    }
    return std::to_string(whole) + "," + std::to_string(tenth) + " MiB (" + std::to_string(bytes) + " B)";
}

std::string tooLittleSpaceText(const std::string& name, std::uint64_t needed, std::uint64_t free,
                               std::uint64_t floor)
{
    return "Brak miejsca na dysku: plik " + name + " po rozpakowaniu zająłby " + sizeText(needed) +
           ", a wolne jest " + sizeText(free) + "; musi zostać co najmniej " + sizeText(floor) + " wolnego miejsca";
}

std::string diskFullText(const std::string& name, std::uint64_t written, std::uint64_t total, int error)
{
    return "Brak miejsca na dysku podczas rozpakowywania pliku " + name + ": zapisano " + sizeText(written) + " z " +
           sizeText(total) + ", częściowy plik usunięto (" + std::strerror(error) + ")";
}

}  // namespace updater
