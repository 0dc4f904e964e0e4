#pragma once

#include <cstdint>
#include <string>

#include "free_space.h"
#include "unzipper.h"

namespace updater {

// Unpacks the one member of a zip archive into a folder, with libzip. The
// archive is outside input: whatever it holds, nothing is written outside the
// target folder, and a file lands in place only whole and checked.
class ZipExtractor : public Unzipper {
public:
    // Asks the file system for its free space and keeps kFreeSpaceFloor
    // (free_space.h) free, as far as the member's declared size tells.
    ZipExtractor();
    // Asks `probe` for the target folder's free space (nothing: no check
    // before writing) and keeps `freeSpaceFloor` bytes free.
    ZipExtractor(FreeSpaceProbe probe, std::uint64_t freeSpaceFloor);

    // Writes the archive's one member into the target folder; both paths are
    // looked up without regard to case, and the folder must exist. A name
    // with "/" or "\" lands in the matching sub-folder, made when missing,
    // and an existing file of the same name in any case is replaced under its
    // own name. The data goes to a temporary file in the target folder, is
    // checked to its end (size and CRC) and only then renamed into place (on
    // Windows flushed first, and moved written through). The file takes the
    // member's modification time (extended timestamp, else the DOS time as
    // local time) and, on POSIX, its recorded Unix permission bits without
    // set-user-ID, set-group-ID or sticky; without recorded bits, those of
    // the file it replaces, else rw-r--r--; on Windows the folder's default
    // access. A sub-folder that is a symbolic link (POSIX) or any reparse
    // point (Windows) is refused. Before anything is written, a member whose
    // declared size would leave less than the floor free is refused (the
    // data can never exceed that size); a write that finds the disk full
    // stops and removes what it wrote. A refusal's message is Polish: what
    // was refused, then in brackets the member's name or the step that failed
    // and the library's or the system's own text; lack of space is told with
    // the sizes. Never throws.
    UnzipResult extract(const std::string& archivePath, const std::string& folder) override;

    // What a refusal means, in Polish.
    static std::string statusText(UnzipStatus status);

private:
    FreeSpaceProbe freeSpace_;
    std::uint64_t freeSpaceFloor_;
};

}  // namespace updater
