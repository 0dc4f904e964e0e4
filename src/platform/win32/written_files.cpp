#include "written_files.h"

#include <mutex>
#include <set>

#include "text_case.h"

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

std::string comparable(std::string path)
{
    for (char& c : path)
        if (c == '\\')
            c = '/';
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return toUpper(path);
}

}  // namespace

void noteFolderChanged(const std::string& folder)
{
    const std::lock_guard<std::mutex> hold(listLock());
    changedFolders().insert(folder.empty() ? std::string(".") : folder);
}

std::vector<std::string> takeChangedFolders(const std::string& root)
{
    const std::string base = comparable(root);
    const std::lock_guard<std::mutex> hold(listLock());
    std::vector<std::string> taken;
    auto& folders = changedFolders();
    for (auto it = folders.begin(); it != folders.end();) {
        const std::string folder = comparable(*it);
        const bool inside =
            folder == base || (folder.size() > base.size() && folder.rfind(base, 0) == 0 && folder[base.size()] == '/');
        if (inside) {
            taken.push_back(*it);
            it = folders.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

}  // namespace updater::win32
