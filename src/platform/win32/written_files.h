#pragma once

#include <string>
#include <vector>

// What the Win32 file layer changed in this process and has not yet put on
// disk for certain: the folders whose entries it added or removed (hard
// links, deletions, new folders). LocalDurableFiles::flushFileSystem flushes
// them where Windows does not let a user flush a whole volume.
namespace updater::win32 {

// Notes that the entries of `folder` changed.
void noteFolderChanged(const std::string& folder);

// The folders noted since the last call that lie in `root` or below it
// (compared without regard to case), taken off the list.
std::vector<std::string> takeChangedFolders(const std::string& root);

}  // namespace updater::win32
