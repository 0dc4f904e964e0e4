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

    // Copies a regular file, replacing the destination; the copy keeps the
    // source's modification time and permission bits. A missing destination
    // folder (a sub-folder of a name) is made first.
    virtual void copyReplacing(const std::string& source, const std::string& destination) = 0;

    // Gives the destination the source's content the safest cheap way, for a
    // backup of a file about to be deleted: a hard link where the file system
    // allows one (no data is written, so a power loss cannot leave an empty
    // backup), otherwise a copy as copyReplacing makes it, flushed to disk.
    // Replaces the destination.
    virtual void keepReplacing(const std::string& source, const std::string& destination) = 0;

    // Moves a file; fails when the source is missing or the destination exists
    // (atomically: never overwrites). A missing destination folder is made.
    virtual void moveNoReplace(const std::string& source, const std::string& destination) = 0;

    // Deletes every regular file that matches (see FileFacts::exists for
    // patterns); a plain path deletes that one file. Fails when nothing matches
    // or a file cannot be deleted.
    virtual void deleteMatching(const std::string& pathOrPattern) = 0;
};

}  // namespace updater
