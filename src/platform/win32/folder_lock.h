#pragma once

#include <string>

#include "folder_busy.h"
#include "win32_files.h"

namespace updater {

// One updater per program folder: an exclusive lock (LockFileEx) on the whole
// of the lock file `updater.lock` in the folder, made when missing and never
// removed. Windows releases the lock when the handle closes or the process
// ends, however it ends, so a killed updater never leaves a stale lock. The
// handle is not inherited by programs the updater starts.
class FolderLock {
public:
    // Takes the lock at once or not at all. Throws FolderBusy when another
    // holder (another process, or another FolderLock) has it, RunError when
    // the lock file can be neither made nor opened, or is a link or another
    // reparse point.
    explicit FolderLock(const std::string& folder);

    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // The lock file's name in the program folder.
    static constexpr const char* kFileName = "updater.lock";

private:
    win32::Handle file_;
};

}  // namespace updater
