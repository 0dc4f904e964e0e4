#pragma once

#include <string>

#include "file_descriptor.h"
#include "folder_busy.h"

namespace updater {

// One updater per program folder: an exclusive advisory lock (flock) on the
// lock file `updater.lock` in the folder, made when missing and never
// removed. The kernel releases the lock when the process ends, however it
// ends, so a killed updater never leaves a stale lock. The descriptor is not
// inherited by programs the updater starts.
class FolderLock {
public:
    // Takes the lock at once or not at all. Throws FolderBusy when another
    // process holds it, RunError when the lock file can be neither made nor
    // opened (a read-only folder without one, say).
    explicit FolderLock(const std::string& folder);

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // The lock file's name in the program folder.
    static constexpr const char* kFileName = "updater.lock";

private:
    FileDescriptor fd_;
};

}  // namespace updater
