#pragma once

#include <string>
#include <vector>

#include "release_entry.h"

namespace updater {

// One line of info.dat for an entry, without its line end, in UTF-8:
// name|version|time stamp|checksum, the checksum as a whole decimal number.
std::string manifestLine(const ReleaseEntry& entry);

// The whole of info.dat: every entry's line in Windows-1250, each ended by
// CR LF, in the entries' order. Before it is returned, every line is read
// back the way the updater reads it (decoded, upper-cased, through the
// manifest line reader) and must give the entry's name, its checksum, and a
// line key equal to the local key of a client holding exactly this file, so
// that such a client selects nothing. Throws PublishError for a line that
// fails this.
std::string manifestBytes(const std::vector<ReleaseEntry>& entries);

}  // namespace updater
