#pragma once

#include <cstdint>
#include <string>

#include "free_space.h"

namespace updater {

// What one GET may receive.
struct DownloadLimits {
    std::int64_t maxBytes = -1;  // -1: no cap
    FreeSpaceProbe freeSpace;    // empty: the free space is not checked
};

// Why a GET of `size` announced bytes into `targetPath` is refused before any
// data is written: it exceeds the cap, or it would leave less than
// kFreeSpaceFloor free. "" when it may go on.
std::string refusalOfAnnouncedSize(std::int64_t size, const DownloadLimits& limits, const std::string& targetPath);

// Why a GET that has received `received` bytes must stop: more than the cap.
// "" when it may go on.
std::string refusalOfReceivedSize(std::int64_t received, const DownloadLimits& limits,
                                  const std::string& targetPath);

}  // namespace updater
