#pragma once

#include <optional>
#include <string>

namespace updater {

// Finding a name without regard to case means reading the whole folder, and an
// update looks up several missing names per file (the new file, its backup,
// its underscore copy) in the same few folders. The listings of those folders
// are therefore kept in memory and brought up to date from the kernel's change
// notices (inotify) before every look-up, so that changes by this process and
// by any other one are seen exactly as a fresh read would see them. A folder on
// a file system whose notices may miss changes (network and user-space file
// systems), or one that cannot be watched, is read each time, as it always was.

// The first entry in byte order of the folder open as `folderFd` whose name
// upper-cased (toUpper) is `wantedUpper`, or nothing when none is or the folder
// cannot be read.
std::optional<std::string> entryMatchingUpper(int folderFd, const std::string& wantedUpper);

// The same for the folder at `folderPath` ("" for the current folder).
std::optional<std::string> entryMatchingUpper(const std::string& folderPath, const std::string& wantedUpper);

}  // namespace updater
