/*
 * Keeps one process-wide set of changed folders behind one mutex. noteFolderChanged adds to it,
 * and takeChangedFolders moves the folders at or below a root out of it, so a folder is handed out
 * once for each time it is noted anew.
 */
#include "written_files.h"

#include <mutex>
#include <set>

#include "win32_files.h"

namespace updater::win32 {

namespace {

std::mutex& listLock()
{
    static std::mutex lock;
    return lock;
}

std::set<std::string>& changedFolders()
{
    static std::set<std::string> folders;
    return folders;
}

}  // namespace

void noteFolderChanged(const std::string& folder)
{
    const std::lock_guard<std::mutex> hold(listLock());
    // An empty folder name means the current directory.
    changedFolders().insert(folder.empty() ? std::string(".") : folder);
}

std::vector<std::string> takeChangedFolders(const std::string& root)
{
    const std::string base = pathKey(root);
    const std::lock_guard<std::mutex> hold(listLock());
    std::vector<std::string> taken;
    auto& folders = changedFolders();
    for (auto it = folders.begin(); it != folders.end();) {
        if (isAtOrBelow(pathKey(*it), base)) {
            taken.push_back(*it);
            it = folders.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

}  // namespace updater::win32
