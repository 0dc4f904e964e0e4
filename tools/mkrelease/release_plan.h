#pragma once

#include <filesystem>
#include <vector>

#include "release_entry.h"

namespace updater {

// Everything a release of the files below `sourceRoot` will hold, checked
// before anything is written: the files in the order info.dat lists them
// (manifest names in byte order), each with its version text, time stamp,
// checksum, permission bits and modification time.
// Throws PublishError listing every problem found, one per line: what
// scanSource, nameRefusal and nameClashes refuse, a file that cannot be read,
// and a modification time that a zip archive cannot record (before 1980 in
// local time, or past 2038, the end of the extended timestamp).
std::vector<ReleaseEntry> planRelease(const std::filesystem::path& sourceRoot);

}  // namespace updater
