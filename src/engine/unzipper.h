#pragma once

#include <string>

namespace updater {

// How an extraction ended: the one member in place, or why it was refused.
enum class UnzipStatus {
    Extracted,       // the one member is in place under its own name
    CannotOpen,      // the archive is missing, not a zip, or damaged
    NotOneMember,    // no member, or more than one
    UnsafeName,      // absolute, drive, "." or "..", or a folder that is a
                     // symbolic link: it would leave the target folder
    NotRegularFile,  // a folder, symbolic link, device or the like
    BadData,         // unreadable data: CRC error, more or less data than the
                     // header says, unsupported method or encryption
    WriteFailed,     // the target folder cannot be written
    NoSpace,         // the member would leave too little free, or the disk
                     // filled while writing
};

// What one extraction did.
struct UnzipResult {
    UnzipStatus status = UnzipStatus::CannotOpen;
    // Why it was refused, in words for the user (the library's or the
    // system's own text included); empty after a success.
    std::string message;
    // The member's name as the archive records it; empty after a refusal.
    std::string memberName;

    bool extracted() const { return status == UnzipStatus::Extracted; }
};

// The unzip library as the run calls it.
class Unzipper {
public:
    virtual ~Unzipper() = default;

    // Writes the one member of the archive at `archivePath` into `folder`
    // (which must exist; a trailing separator is allowed) under its own name.
    // Says how it ended; never throws.
    virtual UnzipResult extract(const std::string& archivePath, const std::string& folder) = 0;
};

}  // namespace updater
