#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "release_name.h"

namespace updater {

// One regular file found below the source folder.
struct SourceFile {
    RelativePath path;                 // below the source folder
    std::filesystem::path location;    // where it lies on disk
};

// What a walk through the source folder found.
struct SourceScan {
    std::vector<SourceFile> files;     // every regular file, in sub-folders too
    std::vector<std::string> problems; // symbolic links and special files
};

// Lists every regular file below `root`, hidden ones included, without
// following symbolic links: a link (to a file or a folder) and a device, pipe
// or socket is a problem, since publishing what it points at could carry
// files from outside the release. Empty folders contribute nothing. Order is
// the file system's. Throws PublishError when a folder cannot be read.
SourceScan scanSource(const std::filesystem::path& root);

}  // namespace updater
