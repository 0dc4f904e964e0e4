#pragma once

#include <stdexcept>

namespace updater {

// Thrown by FolderLock (posix/ and win32/folder_lock.h) when another process
// holds the lock of the folder.
class FolderBusy : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace updater
