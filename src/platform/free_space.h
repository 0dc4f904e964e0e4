#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace updater {

// Asks how many bytes may still be written on the file system that holds an
// open folder; nothing when the file system cannot tell.
using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(int folderFd)>;

// The space an unprivileged process may still use on the folder's file system
// (fstatvfs: available blocks times the fragment size, blocks kept for root
// not counted); nothing when fstatvfs fails. Never throws.
std::optional<std::uint64_t> freeBytesOf(int folderFd);

}  // namespace updater
