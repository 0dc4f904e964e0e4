#include "download_limits.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdint>

#include "case_lookup.h"
#include "file_descriptor.h"
#include "free_space.h"

namespace updater {

namespace {

std::string capText(const DownloadLimits& limits, const std::string& targetPath)
{
    return "plik " + targetPath + " przekracza rozmiar dozwolony dla tego pobrania (" +
           std::to_string(limits.maxBytes) + " bajtów)";
}

}  // namespace

std::int64_t freeBytesIn(const std::string& folder)
{
    const FileDescriptor fd(open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return -1;
    const auto free = freeBytesOf(fd.get());
    return free ? static_cast<std::int64_t>(std::min<std::uint64_t>(*free, INT64_MAX)) : -1;
}

std::string refusalOfAnnouncedSize(std::int64_t size, const DownloadLimits& limits, const std::string& targetPath)
{
    if (size < 0)
        return {};
    if (limits.maxBytes >= 0 && size > limits.maxBytes)
        return capText(limits, targetPath);
    if (!limits.freeSpace)
        return {};
    const std::int64_t free = limits.freeSpace(splitLastComponent(targetPath).first);
    if (free >= 0 && free - size < kMinFreeBytesAfterDownload)
        return "za mało miejsca na dysku: po pobraniu pliku " + targetPath + " (" + std::to_string(size) +
               " bajtów) zostałoby mniej niż " + std::to_string(kMinFreeBytesAfterDownload / (1024 * 1024)) +
               " MiB wolnego miejsca";
    return {};
}

std::string refusalOfReceivedSize(std::int64_t received, const DownloadLimits& limits,
                                  const std::string& targetPath)
{
    if (limits.maxBytes >= 0 && received > limits.maxBytes)
        return capText(limits, targetPath);
    return {};
}

}  // namespace updater
