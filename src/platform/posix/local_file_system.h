#pragma once

#include <memory>
#include <string>
#include <vector>

#include "file_actions.h"
#include "file_facts.h"

namespace updater {

// The engine's file facts and file actions on a POSIX file system. Every path
// is first resolved without regard to case (resolveIgnoringCase), so an
// existing file keeps its own name when it is replaced; a name that resolves
// nowhere is used as given. Every operation on one file takes its name
// exactly ("*" and "?" are ordinary characters); only hasAnyFile and
// deleteAllFiles act on every regular file of a folder (symbolic links are
// followed). Every failure throws RunError naming the path and the system's
// own text.
class LocalFileSystem : public FileFacts, public FileActions {
public:
    std::string resolve(const std::string& path) const override;
    bool exists(const std::string& path) const override;
    bool existsAsSpelt(const std::string& path) const override;
    bool hasAnyFile(const std::string& folder) const override;

    // Throws RunError when the file cannot be opened or read.
    std::string versionText(const std::string& path) const override;

    // Throws RunError when the file cannot be examined.
    std::string modificationTime(const std::string& path) const override;

    // Opens a regular file read-only; never creates it. Throws RunError.
    std::unique_ptr<InputStream> openForReading(const std::string& path) const override;

    // Makes one folder (its parent must exist). Throws RunError when it exists,
    // also under another case, or cannot be made.
    void makeFolder(const std::string& path) override;

    // Copies through a temporary file in the destination folder renamed over
    // the destination, so the destination is either the old or the whole new
    // file. The copy keeps the source's modification time (to the nanosecond)
    // and its read/write/execute bits, never set-user-ID, set-group-ID or
    // sticky. Missing folders of the destination are made.
    void copyReplacing(const std::string& source, const std::string& destination);

    // A hard link beside the destination renamed over it; across file systems,
    // or where links are refused, a copy as copyReplacing makes it, flushed
    // to disk before it is renamed into place, and its folder after.
    void keepReplacing(const std::string& source, const std::string& destination) override;

    // Renames without ever replacing (renameat2 with RENAME_NOREPLACE, or a
    // hard link and an unlink where the file system refuses that). Fails when
    // the source is missing or the destination exists under any case.
    // Missing folders of the destination are made.
    void moveNoReplace(const std::string& source, const std::string& destination) override;
    void moveNoReplaceAsSpelt(const std::string& source, const std::string& destination) override;

    // The path must name a regular file.
    void deleteFile(const std::string& path) override;

    // Goes on past a failed delete and throws the first failure; throws
    // RunError (FileNotFound) when the folder holds no regular file.
    void deleteAllFiles(const std::string& folder) override;

private:
    void copyFile(const std::string& source, const std::string& destination, bool durable);

    // The resolved paths of the folder's regular files, in byte order; empty
    // when the folder does not exist.
    std::vector<std::string> filesIn(const std::string& folder) const;
};

}  // namespace updater
