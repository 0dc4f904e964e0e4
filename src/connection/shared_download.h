#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "kept_part.h"
#include "partial_download.h"

namespace updater {

// The file of a running GET, shared by the transfer worker's thread, which
// writes it, and the control on the window's thread, which commits, keeps or
// drops it. Each call holds the lock for its whole length, so a drop (a
// cancel) never overlaps a write: once drop() or keep() has returned, every
// later write fails.
//
// Two kinds: a temporary file beside the target (the manifest, the
// statement, any file not named resumable), removed unless whole; or a part
// in the part store (an archive), which a broken download keeps so that a
// later attempt continues it.
class SharedDownload {
public:
    // A temporary file beside `targetPath`. Throws RunError as
    // PartialDownload does.
    explicit SharedDownload(const std::string& targetPath);
    // A part of `remote` in `store`, begun by beginPart(); `continues` is
    // the kept part it may go on from (see KeptPart).
    SharedDownload(const std::string& targetPath, const PartStore& store, const std::string& remote,
                   std::optional<PartRecord> continues);

    SharedDownload(const SharedDownload&) = delete;
    SharedDownload& operator=(const SharedDownload&) = delete;

    // Whether this is a part that can be kept.
    bool keepable() const { return kept_ != nullptr; }

    // A part only, before the first write: continues it after `offset`
    // bytes under `record` (nothing: a part that is never kept). False with
    // the reason in `error` when the part cannot be opened.
    bool beginPart(std::optional<PartRecord> record, std::int64_t offset, std::string& error);

    // Appends data; false with the reason in `error` when the write fails or
    // the file has been dropped or kept.
    bool write(const char* data, std::size_t size, std::string& error);

    // Renames the whole file onto the target. Throws RunError as
    // PartialDownload::commit does, and when the file has been dropped.
    void commit();

    // Removes the file; later writes and commits fail.
    void drop();

    // A part: leaves it for a later attempt (see KeptPart::keep); anything
    // else is dropped. Later writes and commits fail.
    void keep(bool final);

    // A part's record as it now stands, once it has one.
    std::optional<PartRecord> partRecord() const;

    const std::string& targetPath() const { return targetPath_; }

private:
    mutable std::mutex mutex_;
    std::string targetPath_;
    std::unique_ptr<PartialDownload> temporary_;
    std::unique_ptr<KeptPart> kept_;
    bool dropped_ = false;
};

}  // namespace updater
