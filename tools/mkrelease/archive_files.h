#pragma once

#include <zip.h>

#include <ctime>
#include <string>

// Where libzip meets the system's files and clock: each system has its own
// (posix/ and win32/archive_files.cpp).
namespace updater {

// Opens the archive `path` (UTF-8) with libzip as a new, empty one; libzip
// writes it beside the old file and renames it over it when it is closed.
// Throws PublishError with libzip's text.
zip_t* createArchive(const std::string& path);

// libzip's source for the whole file at `path` (UTF-8), read when the archive
// is closed; nullptr with the archive's error set.
zip_source_t* fileSource(zip_t* archive, const std::string& path);

// What to give zip_file_set_mtime for a member modified at `moment`, so that
// the DOS time libzip writes is `moment` in the zone's local time by its
// rules at that date, as the manifest's time stamp gives it. libzip turns the
// moment into the DOS time with the C library's localtime, which on Linux
// keeps these rules (the moment itself is given) and on Windows does not.
std::time_t libzipModificationTime(std::time_t moment);

}  // namespace updater
