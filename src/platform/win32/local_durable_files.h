#pragma once

#include "durable_files.h"

namespace updater {

// The updater's own records on a Windows file system: a replaced file is
// written to a temporary file in its folder, flushed (FlushFileBuffers) and
// moved into place with MoveFileExW (MOVEFILE_REPLACE_EXISTING |
// MOVEFILE_WRITE_THROUGH). A link or another reparse point is never
// followed at the record's own name.
//
// A user who is no administrator cannot flush a whole volume, so
// flushFileSystem flushes the volume where it may and otherwise what the
// Win32 file layer left unflushed: every file it writes or installs is on
// disk when the call that wrote it returns (FlushFileBuffers, and every move
// written through) or, for an unpacked file, once the background flush has
// done it, which flushFileSystem waits for first; that leaves the folder
// entries of links, deletions and new folders; the folders it changed are
// flushed, which also commits NTFS's log of every change before them.
class LocalDurableFiles : public DurableFiles {
public:
    std::optional<std::string> read(const std::string& path, std::size_t limit) const override;
    void write(const std::string& path, const std::string& content) override;
    void remove(const std::string& path) override;
    void flushFileSystem(const std::string& folder) override;
};

}  // namespace updater
