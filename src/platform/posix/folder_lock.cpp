#include "folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "run_error.h"

namespace updater {

FolderLock::FolderLock(const std::string& folder)
{
    const std::string path = folder + "/" + kFileName;
    // A lock file that exists can be locked through a read-only descriptor,
    // so a folder made read-only after the first run still works.
    fd_ = FileDescriptor(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0644));
    if (!fd_.valid()) {
        const int createError = errno;
        fd_ = FileDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY));
        if (!fd_.valid())
            throw fileError(createError, path);
    }
    while (flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK)
            throw FolderBusy(path);
        throw fileError(errno, path);
    }
}

}  // namespace updater
