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
    // The results of extract(); only Extracted means success.
    enum Result : std::int32_t {
        Extracted = 1,       // the one member is in place under its own name
        CannotOpen = 0,      // the archive is missing, not a zip, or damaged
        NotOneMember = -1,   // no member, or more than one
        UnsafeName = -2,     // absolute, drive, "." or "..", or a folder that
                             // is a symbolic link: it would leave the target
        NotRegularFile = -3, // a folder, symbolic link, device or the like
        BadData = -4,        // unreadable data: CRC error, more or less data
                             // than the header says, unsupported method or
                             // encryption
        WriteFailed = -5,    // the target folder cannot be written
        NoSpace = -6,        // the member would leave less than the floor
                             // free, or the disk filled while writing
    };

    // The free space every extraction leaves on the target folder's file
    // system, as far as the member's declared size tells.
    static constexpr std::uint64_t kFreeSpaceFloor = 64 * 1024 * 1024;

    // Asks the file system for its free space and keeps kFreeSpaceFloor free.
    ZipExtractor();
    // Asks `probe` for the target folder's free space (nothing: no check
    // before writing) and keeps `freeSpaceFloor` bytes free.
    ZipExtractor(FreeSpaceProbe probe, std::uint64_t freeSpaceFloor);

    // The archive's path, looked up without regard to case when extracting.
    void setArchiveName(const std::string& archivePath) override;
    // The target folder (a trailing separator is allowed), looked up without
    // regard to case; it must exist.
    void setExtractTo(const std::string& folder) override;

    // Writes the archive's one member into the target folder: a name with "/"
    // or "\" lands in the matching sub-folder, made when missing, and an
    // existing file of the same name in any case is replaced under its own
    // name. The data goes to a temporary file in the target folder, is checked
    // to its end (size and CRC) and only then renamed into place. The file
    // takes the member's modification time (extended timestamp, else the DOS
    // time) and its recorded Unix permission bits without set-user-ID,
    // set-group-ID or sticky; without recorded bits, those of the file it
    // replaces, else rw-r--r--. Before anything is written, a member whose
    // declared size would leave less than the floor free is refused (the
    // data can never exceed that size); a write that finds the disk full
    // stops and removes what it wrote. Returns a Result; never throws.
    std::int32_t extract() override;

    // Why the last extract() failed, for diagnostics; empty after a success.
    // Lack of space is told in Polish, with the sizes.
    // In Polish, the library's or the system's own text in brackets.
    std::string lastError() const override { return lastError_; }

    // What a result other than Extracted means, in Polish.
    static std::string resultText(std::int32_t result);
    std::string memberName() const override { return memberName_; }

private:
    FreeSpaceProbe freeSpace_;
    std::uint64_t freeSpaceFloor_;
    std::string archivePath_;
    std::string targetFolder_;
    std::string lastError_;
    std::string memberName_;
};

}  // namespace updater
