#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace updater {

// How many bytes the file system holding `folder` has free for this process,
// or -1 when that cannot be told. Called on the transfer worker's thread.
using FolderSpaceProbe = std::function<std::int64_t(const std::string& folder)>;

// The free space that a download must leave on its file system.
inline constexpr std::int64_t kMinFreeBytesAfterDownload = 64LL * 1024 * 1024;

// The free space of the folder's file system (statvfs, blocks available to an
// unprivileged user); -1 when it cannot be read.
std::int64_t freeBytesIn(const std::string& folder);

// What one GET may receive.
struct DownloadLimits {
    std::int64_t maxBytes = -1;  // -1: no cap
    FolderSpaceProbe freeSpace;    // empty: the free space is not checked
};

// Why a GET of `size` announced bytes into `targetPath` is refused before any
// data is written: it exceeds the cap, or it would leave less than
// kMinFreeBytesAfterDownload free. "" when it may go on.
std::string refusalOfAnnouncedSize(std::int64_t size, const DownloadLimits& limits, const std::string& targetPath);

// Why a GET that has received `received` bytes must stop: more than the cap.
// "" when it may go on.
std::string refusalOfReceivedSize(std::int64_t received, const DownloadLimits& limits,
                                  const std::string& targetPath);

}  // namespace updater
