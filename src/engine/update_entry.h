#pragma once

#include <string>

namespace updater {

// One file the run updates, followed from its manifest line to its
// installation. The run keeps one per selected file, in manifest order.
struct UpdateEntry {
    // The manifest's facts, known at selection.
    std::string name;          // as the manifest gives it (upper-cased, trimmed)
    std::string archiveInRelease;  // its archive below the release folder ("dane/nowy.dat.zip")
    float checksum = 0;        // the checksum its new version must have
    bool missing = false;      // no local file: selected for that alone
    std::string localVersion;  // the local file's version text ("" when none)
    std::string newVersion;    // the manifest's version field

    // Stored by the download.
    std::string archivePath;  // the archive in the staging folder, as named on disk

    // Found on disk while unpacking.
    std::string currentPath;      // the current file as named on disk (or as it will be)
    bool hadCurrentFile = false;  // a current file existed when unpacking began
    std::string stagedPath;       // the verified new file in the staging folder
    std::string backupPath;       // where the current file is kept during the apply

    // The backup phase.
    bool backedUp = false;  // the copy into the backup folder succeeded
};

}  // namespace updater
