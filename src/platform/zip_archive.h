#pragma once

#include <zip.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "native_file.h"
#include "unzipper.h"

// libzip as the unzip adapter reads an archive: the archive opened read-only,
// its one member read with its CRC checked, and the member's recorded type,
// permissions and time. Every failure is thrown as a Failure.
namespace updater::ziplib {

// Ends an extraction with a result and a reason: in Polish, the member's
// name or the step that failed, with the library's or the system's own text.
struct Failure {
    UnzipStatus status;
    std::string reason;
};

// The failure `status` for `what` (a path or a step, in Polish), with the
// system's text for `error`.
Failure systemFailure(UnzipStatus status, const std::string& what, SystemError error);

// The archive file at `path` as libzip's source, read-only, owned by the
// caller until it is handed to libzip. `buffer` receives memory that must
// outlive the source (on POSIX the stdio buffer of the file). Throws Failure
// (CannotOpen) naming the path when the file cannot be opened. One for each
// system (posix/ and win32/archive_source.cpp).
zip_source_t* openArchiveSource(const std::string& path, std::unique_ptr<char[]>& buffer);

// An archive opened read-only; discarded unless closed explicitly.
class Archive {
public:
    // Throws Failure (CannotOpen) when the file cannot be opened or is no
    // consistent zip archive.
    explicit Archive(const std::string& path);
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    ~Archive();

    zip_t* get() const { return zip_; }
    std::string errorText() const { return zip_strerror(zip_); }

    // Throws Failure (CannotOpen) when libzip reports an error on closing.
    void close();

private:
    std::unique_ptr<char[]> buffer_;  // kept for the source: outlives zip_
    zip_t* zip_ = nullptr;
};

// The archive's first member opened for reading; closed (and its CRC result
// collected) by finish(), else discarded.
class MemberReader {
public:
    // Throws Failure (BadData) when the member cannot be opened.
    explicit MemberReader(const Archive& archive);
    MemberReader(const MemberReader&) = delete;
    MemberReader& operator=(const MemberReader&) = delete;
    ~MemberReader();

    // Bytes read, 0 at the end. Throws Failure (BadData).
    std::size_t read(char* buffer, std::size_t size);

    // Closes the member; throws Failure (BadData) on a CRC mismatch.
    void finish();

private:
    zip_file_t* file_ = nullptr;
};

// The first member's permission bits as recorded by a Unix archiver, after
// making sure it is a plain file; nothing when no bits are recorded. Throws
// Failure (NotRegularFile) for a folder, link, device or the like.
std::optional<std::uint32_t> checkedPermissions(const Archive& archive, const std::string& name);

// A member's modification time as the archive records it.
struct MemberTime {
    // Seconds since 1970 (UTC).
    std::time_t moment = 0;
    // Whether it came from the DOS date and time, which are local time of no
    // stated zone: `moment` is then what the C library's mktime made of them,
    // and localtime gives them back.
    bool fromDosTime = false;
};

// The first member's modification time: the extended timestamp (0x5455) when
// it carries one, otherwise the DOS time libzip reports.
std::optional<MemberTime> modificationTime(const Archive& archive, const zip_stat_t& stat);

}  // namespace updater::ziplib
