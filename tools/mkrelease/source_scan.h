#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "release_name.h"

// The source folder as the system shows it. Each system has its own
// (posix/ and win32/source_scan.cpp).
namespace updater {

// One regular file found below the source folder.
struct SourceFile {
    RelativePath path;                 // below the source folder, UTF-8
    std::filesystem::path location;    // where it lies on disk
};

// What a walk through the source folder found.
struct SourceScan {
    std::vector<SourceFile> files;     // every regular file, in sub-folders too
    std::vector<std::string> problems; // symbolic links and special files
};

// Lists every regular file below `root`, hidden ones included, without
// following symbolic links: a link (to a file or a folder; on Windows any
// reparse point, junctions included) and a device, pipe or socket is a
// problem, since publishing what it points at could carry files from outside
// the release. Empty folders contribute nothing. Order is the file system's.
// Throws PublishError when a folder cannot be read.
SourceScan scanSource(const std::filesystem::path& root);

// What an archive records about a file besides its bytes.
struct SourceFileFacts {
    bool regular = false;      // a regular file, not a link (nor a reparse point)
    mode_t permissions = 0;    // permission bits (07777); 0644 on Windows, which has none
    std::time_t modified = 0;  // last modification, whole seconds since 1970 (UTC)
};

// The facts of the file at `path` (UTF-8), a link not followed. Throws
// RunError when it cannot be examined.
SourceFileFacts sourceFileFacts(const std::string& path);

}  // namespace updater
