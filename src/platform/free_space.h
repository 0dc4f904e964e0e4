#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "native_file.h"

namespace updater {

// The free space that every file the updater writes (a download, an unpacked
// file) must leave on its file system.
inline constexpr std::uint64_t kFreeSpaceFloor = 64 * 1024 * 1024;

// Asks how many bytes may still be written on the file system that holds a
// folder; nothing when it cannot tell. A download asks on the transfer
// worker's thread.
using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(const std::string& folder)>;

// The space this process may still use on the file system of `folder` (""
// for the current folder): on POSIX the available blocks times the fragment
// size, blocks kept for root not counted; on Windows the free bytes available
// to the caller (its quota counted). Nothing when the folder cannot be opened
// or the file system not asked. Never throws. (posix/ and win32/
// free_space_probe.cpp)
std::optional<std::uint64_t> freeBytesIn(const std::string& folder);

// What writing some more bytes into a folder would leave free.
struct SpaceForWrite {
    // Whether at least the floor would stay free; also true when the free
    // space cannot be told (no probe, or the probe cannot tell).
    bool keepsFloor = true;
    // The free space the probe told; 0 when it could not tell.
    std::uint64_t freeBytes = 0;
};

// Whether writing `bytes` more into `folder` keeps `floor` bytes free on its
// file system, as `probe` tells (an empty probe checks nothing). Never throws
// unless the probe does.
SpaceForWrite spaceForWrite(const FreeSpaceProbe& probe, const std::string& folder, std::uint64_t bytes,
                            std::uint64_t floor = kFreeSpaceFloor);

// A size for a Polish message: "512 B", or "2,0 MiB (2097152 B)".
std::string sizeText(std::uint64_t bytes);

// Why a file that unpacks to `needed` bytes is refused where `free` bytes are
// free and `floor` bytes must stay free; Polish, naming the file and the three
// sizes.
std::string tooLittleSpaceText(const std::string& name, std::uint64_t needed, std::uint64_t free,
                               std::uint64_t floor);

// Why unpacking a file of `total` bytes stopped after `written` bytes on a full
// disk, its partial file removed; Polish, with the system's text for `error`.
std::string diskFullText(const std::string& name, std::uint64_t written, std::uint64_t total, SystemError error);

}  // namespace updater
