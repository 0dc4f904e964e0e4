#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace updater {

// Asks how many bytes may still be written on the file system that holds an
// open folder; nothing when the file system cannot tell.
using FreeSpaceProbe = std::function<std::optional<std::uint64_t>(int folderFd)>;

// The space an unprivileged process may still use on the folder's file system
// (fstatvfs: available blocks times the fragment size, blocks kept for root
// not counted); nothing when fstatvfs fails. Never throws.
std::optional<std::uint64_t> freeBytesOf(int folderFd);

// Whether a system error means the disk (or the user's quota) is full.
bool isDiskFull(int error);

// A size for a Polish message: "512 B", or "2,0 MiB (2097152 B)".
std::string sizeText(std::uint64_t bytes);

// Why a file that unpacks to `needed` bytes is refused where `free` bytes are
// free and `floor` bytes must stay free; Polish, naming the file and the three
// sizes.
std::string tooLittleSpaceText(const std::string& name, std::uint64_t needed, std::uint64_t free,
                               std::uint64_t floor);

// Why unpacking a file of `total` bytes stopped after `written` bytes on a full
// disk, its partial file removed; Polish, with the system's text for `error`.
std::string diskFullText(const std::string& name, std::uint64_t written, std::uint64_t total, int error);

}  // namespace updater
