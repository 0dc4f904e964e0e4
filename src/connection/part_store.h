#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "part_record.h"

namespace updater {

// The folder where broken downloads keep what arrived: for each remote file
// (named by its whole URL, so a part never passes to another server) its
// data ("<name>.part") and its record ("<name>.meta", see PartRecord), the
// name being the start of the URL's SHA-256 in hex. Only the transfer
// control writes there. The folder is made with the first part and removed
// when it is found empty at the end of the downloads (or at their start).
class PartStore {
public:
    // A part begun this long ago or earlier is not continued.
    static constexpr std::int64_t kMaxAgeSeconds = 7 * 24 * 3600;

    explicit PartStore(std::string folder) : folder_(std::move(folder)) {}

    const std::string& folder() const { return folder_; }
    std::string dataPath(const std::string& remote) const;
    std::string recordPath(const std::string& remote) const;

    // The record of the kept part of `remote` when it may be continued: the
    // record reads (strictly) and names `remote`, its data is on disk at
    // least as long as the record says and shorter than the file, it was
    // begun less than a week before `now` (and not in the future), and for
    // a signed file (`statedSha256` not empty) it carries that digest and
    // `statedSize`. It must also say how to prove the server's file the same:
    // a modification time, an ETag or a Last-Modified. Anything else is
    // removed, and nothing is returned. Never throws.
    std::optional<PartRecord> usable(const std::string& remote, const std::string& statedSha256,
                                     std::int64_t statedSize, std::int64_t now) const;

    // Makes the folder when it is missing. Throws FileSystemError, also
    // when something else lies at its path.
    void makeFolder() const;

    // Removes the folder when nothing is left in it; never throws.
    void removeFolderIfEmpty() const;

    // Writes the record in one step (a new file renamed over the old).
    // Throws FileSystemError.
    void writeRecord(const PartRecord& record) const;

    // Removes the part of `remote` and its record; never throws.
    void remove(const std::string& remote) const;

    // Removes every part whose remote file is not in `keep`, every part
    // begun a week or more before `now`, and anything else in the folder
    // that is no part (records that do not read included), then the folder
    // when it is empty. Sub-folders are left alone. Never throws.
    void prune(const std::set<std::string>& keep, std::int64_t now) const;

private:
    std::string folder_;
};

// Seconds since 1970 by the system's clock.
std::int64_t unixNow();

}  // namespace updater
