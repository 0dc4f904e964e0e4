#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "native_file.h"
#include "part_store.h"

namespace updater {

// The file of a download that may be continued later: written straight into
// the part store, flushed to disk now and then with its record brought up to
// date, so that a kill or a power cut loses little; moved onto the target
// once whole. Not thread-safe (SharedDownload locks around it).
class KeptPart {
public:
    // The data goes to the store's part of `remote`; a whole file goes to
    // `targetPath`. `continues` is the record of the part this attempt may
    // go on from (nothing: none): until begin(), that part stays as it lies,
    // whatever else happens. Nothing is written before begin().
    KeptPart(PartStore store, std::string remote, std::string targetPath, std::optional<PartRecord> continues);
    ~KeptPart();

    KeptPart(const KeptPart&) = delete;
    KeptPart& operator=(const KeptPart&) = delete;

    // Opens the part after its first `offset` bytes (0: afresh) to be kept
    // under `record` (its length set to `offset`; written now when the part
    // goes on from an earlier one, else with the first flush), or under no
    // record when `record` is nothing: a part that cannot be proved the same
    // file later is never kept. Throws FileSystemError.
    void begin(std::optional<PartRecord> record, std::int64_t offset);
    bool begun() const { return begun_; }

    // Appends data; false (with errorText() set) when the write fails.
    bool write(const char* data, std::size_t size);

    // Moves the whole file onto the target, replacing a file there, and
    // removes the record. Throws RunError naming the target.
    void commit();

    // Leaves the part for a later attempt: its data flushed and its record
    // brought up to date. A part without a record, or one that goes `final`
    // (to the next run) with less than kMinKeptBytes, is removed instead.
    // Before begin(), the part it would have continued stays as it was.
    void keep(bool final);

    // Removes the part and its record.
    void discard();

    // The record as it now stands (length: the bytes written), when kept;
    // before begin(), the one it would have continued.
    std::optional<PartRecord> record() const;

    const std::string& targetPath() const { return targetPath_; }
    const std::string& errorText() const { return errorText_; }

    // A part is flushed and recorded after each this many bytes, or when
    // data has come for this long since the last time (a slow line).
    static constexpr std::int64_t kFlushBytes = 4 * 1024 * 1024;
    static constexpr std::chrono::seconds kFlushPeriod{1};
    // A part smaller than this is not worth keeping for the next run.
    static constexpr std::int64_t kMinKeptBytes = 1024 * 1024;

private:
    void record(std::int64_t length);

    PartStore store_;
    std::string remote_;
    std::string targetPath_;
    std::string errorText_;
    NativeFile file_;
    std::optional<PartRecord> continues_;
    std::optional<PartRecord> record_;
    std::int64_t length_ = 0;
    std::int64_t recorded_ = 0;
    std::chrono::steady_clock::time_point recordedAt_{};
    bool begun_ = false;
    bool committed_ = false;
    bool closed_ = false;
};

}  // namespace updater
