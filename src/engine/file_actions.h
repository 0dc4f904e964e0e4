#pragma once

#include <string>

namespace updater {

// What the update run changes in the local file system. Paths as for
// FileFacts: names are found without regard to case, and an existing file
// keeps its own name when it is replaced. Every failure throws RunError.
class FileActions {
public:
    virtual ~FileActions() = default;

    // Makes one folder; fails when it exists or cannot be made.
    virtual void makeFolder(const std::string& path) = 0;

    // Gives the destination the source's content the safest cheap way, for a
    // backup or an underscore copy: a hard link where the file system allows
    // one (no data is written, so a power loss cannot leave it empty),
    // otherwise a copy flushed to disk. The destination keeps the source's
    // modification time and permission bits and is replaced as a whole. A
    // missing destination folder (a sub-folder of a name) is made first.
    virtual void keepReplacing(const std::string& source, const std::string& destination) = 0;

    // Moves a file; fails when the source is missing or the destination exists
    // (atomically: never overwrites). A missing destination folder is made.
    virtual void moveNoReplace(const std::string& source, const std::string& destination) = 0;
    // The same with the destination spelt exactly as given, a path resolve()
    // gave for a file the run put there or took away: where the file system
    // tells case apart, an entry whose name differs only in case is another
    // file, which neither blocks the move nor is replaced.
    virtual void moveNoReplaceAsSpelt(const std::string& source, const std::string& destination) = 0;

    // Deletes the one regular file at `path`, its name taken exactly as given
    // apart from case. Fails when it is missing, no regular file, or cannot be
    // deleted.
    virtual void deleteFile(const std::string& path) = 0;

    // Deletes every regular file of the folder ("*.*"); sub-folders and what
    // they hold stay. Goes on past a file that cannot be deleted and then
    // fails with the first failure; fails too when the folder holds no file.
    virtual void deleteAllFiles(const std::string& folder) = 0;
};

}  // namespace updater
