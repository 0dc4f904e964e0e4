#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

namespace updater {

// What one release archive holds: one file, under one member name.
struct ArchiveMember {
    std::string source;        // the file to pack, UTF-8
    std::string name;          // the member's name, UTF-8, "/"-separated
    mode_t permissions = 0;    // permission bits, recorded as Unix attributes
    std::time_t modified = 0;  // recorded to the second
};

// Writes a zip archive at `archivePath` (UTF-8), replacing any file there,
// holding `member` alone: deflated, its name flagged as UTF-8, its permission
// bits in the Unix external attributes, its modification time both as DOS
// time (two-second steps, local time) and in an extended-timestamp field
// (0x5455, whole seconds, UTC) in the local and the central header. Nothing
// in the archive depends on when or where it was made, so the same member
// gives the same bytes, on Linux and on Windows alike. Assumes a time zip can
// record (1980 to 2038). Throws PublishError with libzip's own text.
void writeArchive(const std::string& archivePath, const ArchiveMember& member);

}  // namespace updater
