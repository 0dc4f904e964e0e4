#pragma once

#include <string>

namespace updater {

// The release checksum of the file at `path` (0 to 99999), computed by the
// updater's own ChecksumAccumulator while reading the file in large blocks.
// Throws RunError when the file cannot be opened or read.
long releaseChecksum(const std::string& path);

}  // namespace updater
