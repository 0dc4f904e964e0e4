#include "download_limits.h"

#include <sys/statvfs.h>

#include "case_lookup.h"

namespace updater {

namespace {

std::string capText(const DownloadLimits& limits, const std::string& targetPath)
{
    return "plik " + targetPath + " przekracza rozmiar dozwolony dla tego pobrania (" +
           std::to_string(limits.maxBytes) + " bajtów)";
}

}  // namespace

std::int64_t freeBytesOf(const std::string& folder)
{
    struct statvfs facts {};
    if (statvfs(folder.empty() ? "." : folder.c_str(), &facts) != 0)
        return -1;
    return static_cast<std::int64_t>(facts.f_bavail) * static_cast<std::int64_t>(facts.f_frsize);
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
