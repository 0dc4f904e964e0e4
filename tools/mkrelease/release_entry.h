#pragma once

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "release_name.h"

namespace updater {

// One file of a release, with everything the manifest and its archive say
// about it.
struct ReleaseEntry {
    RelativePath path;                 // below the source folder
    std::filesystem::path location;    // where it lies on disk
    std::string name;                  // manifestName(path): "Data\X.dat"
    std::string member;                // memberName(path): "Data/X.dat"
    std::string archive;               // archivePath(path): "data/x.dat.zip"
    std::string versionText;           // "6.1.0.25", or empty
    std::string timeStamp;             // local time, "yyyy-MM-dd hh:mm:ss"
    long checksum = 0;                 // 0 to 99999
    mode_t permissions = 0;            // permission bits (07777)
    std::time_t modified = 0;          // modification time, whole seconds
};

}  // namespace updater
