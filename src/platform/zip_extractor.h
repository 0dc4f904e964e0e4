#pragma once

#include <cstdint>
#include <string>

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
    };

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
    // replaces, else rw-r--r--. Returns a Result; never throws.
    std::int32_t extract() override;

    // Why the last extract() failed, for diagnostics; empty after a success.
    const std::string& lastError() const { return lastError_; }
    std::string memberName() const override { return memberName_; }

private:
    std::string archivePath_;
    std::string targetFolder_;
    std::string lastError_;
    std::string memberName_;
};

}  // namespace updater
