#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_actions.h"
#include "file_facts.h"
#include "win32_files.h"

namespace updater {

// The engine's file facts and file actions on a Windows file system. Names
// are found without regard to case by the file system itself
// (resolveIgnoringCase gives each existing component's spelling on disk), so
// an existing file keeps its own name when it is replaced. Every operation
// on one file takes its name exactly: a name with "*" or "?" is never passed
// to a call that reads patterns, and since no Windows file carries one, it
// is missing. Only hasAnyFile and deleteAllFiles act on every regular file
// of a folder. Paths are UTF-8 with "/" inside and the long form (\\?\) at
// every call. Every failure throws RunError (win32Error) naming the path
// with "\" and Windows' own text; a file that another program holds gives
// AccessDenied.
//
// The running updater may be one of the files replaced: Windows refuses to
// delete a program while it runs but lets it be renamed, so deleteFile of
// the running program's own file moves it aside instead (see deleteFile).
class LocalFileSystem : public FileFacts, public FileActions {
public:
    std::string resolve(const std::string& path) const override;
    bool exists(const std::string& path) const override;
    // Windows ignores case: a name has no other spelling, so as exists().
    bool existsAsSpelt(const std::string& path) const override { return exists(path); }
    bool hasAnyFile(const std::string& folder) const override;

    // Throws RunError when the file cannot be opened or read.
    std::string versionText(const std::string& path) const override;

    // Local time by the zone's rules at the file's own date. Throws RunError
    // when the file cannot be examined.
    std::string modificationTime(const std::string& path) const override;

    // Opens a regular file read-only, letting others read, write and delete
    // it meanwhile; never creates it. Throws RunError.
    std::unique_ptr<InputStream> openForReading(const std::string& path) const override;

    // Makes one folder (its parent must exist). Throws RunError when it
    // exists, in any case, or cannot be made.
    void makeFolder(const std::string& path) override;

    // Copies through a temporary file in the destination folder moved over
    // the destination (MoveFileExW, MOVEFILE_REPLACE_EXISTING), so the
    // destination is either the old or the whole new file. The copy keeps the
    // source's modification time. Missing folders of the destination are
    // made.
    void copyReplacing(const std::string& source, const std::string& destination);

    // A hard link (CreateHardLinkW) beside the destination moved over it;
    // where links fail (another volume, FAT) or could not be moved (the
    // source is held open by a program that does not let it be deleted), a
    // copy as copyReplacing makes it, flushed (FlushFileBuffers) before it
    // is moved into place.
    void keepReplacing(const std::string& source, const std::string& destination) override;

    // MoveFileExW without MOVEFILE_REPLACE_EXISTING, written through. Fails
    // when the source is missing or the destination exists under any case.
    // Missing folders of the destination are made.
    void moveNoReplace(const std::string& source, const std::string& destination) override;
    // As moveNoReplace: Windows ignores case, so a name has no other spelling.
    void moveNoReplaceAsSpelt(const std::string& source, const std::string& destination) override
    {
        moveNoReplace(source, destination);
    }

    // The path must name a regular file; a read-only one is deleted too, as
    // on POSIX. When it is the running program's own file (the same file by
    // volume and file index, whatever its name or link), it is renamed, never
    // replacing anything, to "<name>.<process id>.old" in the folder where
    // keepReplacing last kept a copy of it (the backup folder), else in its
    // own folder: the program can then be replaced, and the copy kept puts it
    // back on a rollback.
    void deleteFile(const std::string& path) override;

    // Goes on past a failed delete and throws the first failure; throws
    // RunError (FileNotFound) when the folder holds no regular file.
    void deleteAllFiles(const std::string& folder) override;

private:
    void copyFile(const std::string& source, const std::string& destination, bool durable);
    void moveOwnProgramAside(const std::string& path);
    bool isOwnProgram(const std::string& path) const;

    // The resolved paths of the folder's regular files, in byte order; empty
    // when the folder does not exist.
    std::vector<std::string> filesIn(const std::string& folder) const;

    // Where keepReplacing last kept the running program (its folder).
    std::optional<std::string> ownProgramKeptIn_;
};

}  // namespace updater
