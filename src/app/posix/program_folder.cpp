/*
 * Finds the updater's folder by resolving /proc/self/exe to a real path and cutting off the file
 * name.
 */
#include "program_folder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace updater {

std::string programFolder()
{
    char path[PATH_MAX];
    if (!::realpath("/proc/self/exe", path))
        throw std::runtime_error(std::string("cannot find the updater's own folder: ") + std::strerror(errno));
    std::string folder(path);
    const auto slash = folder.rfind('/');
    // An executable directly under the root has its slash at 0; the folder is then "/" instead of
    // an empty text.
    folder.resize(slash == 0 ? 1 : slash);
    return folder;
}

}  // namespace updater
