/*
 * Judges a download by size at two moments, first by the announced size and then by the bytes
 * received, and words the refusal in Polish. An empty string means no objection.
 */
#include "download_limits.h"

#include <cstdint>

#include "path_names.h"

namespace updater {

namespace {

std::string capText(const DownloadLimits& limits, const std::string& targetPath)
{
    return "plik " + targetPath + " przekracza rozmiar dozwolony dla tego pobrania (" +
           std::to_string(limits.maxBytes) + " bajtów)";
}

}  // namespace

std::string refusalOfAnnouncedSize(std::int64_t size, const DownloadLimits& limits, const std::string& targetPath)
{
    // Nothing can be judged from a negative size, so the cap is then left to
    // refusalOfReceivedSize.
    if (size < 0)
        return {};
    // The cap itself is allowed: with maxBytes 100, a size of 100 passes and 101 is refused.
    if (limits.maxBytes >= 0 && size > limits.maxBytes)
        return capText(limits, targetPath);
    const std::string folder = splitLastComponent(targetPath).first;
    // The cast cannot wrap, as negative sizes have returned above.
    if (!spaceForWrite(limits.freeSpace, folder, static_cast<std::uint64_t>(size)).keepsFloor)
        return "za mało miejsca na dysku: po pobraniu pliku " + targetPath + " (" + std::to_string(size) +
               " bajtów) zostałoby mniej niż " + std::to_string(kFreeSpaceFloor / (1024 * 1024)) +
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
