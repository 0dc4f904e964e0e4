#include "kept_part.h"

#include "download_write_failure.h"
#include "run_error.h"

namespace updater {

KeptPart::KeptPart(PartStore store, std::string remote, std::string targetPath,
                   std::optional<PartRecord> continues)
    : store_(std::move(store)),
      remote_(std::move(remote)),
      targetPath_(std::move(targetPath)),
      continues_(std::move(continues))
{
}

KeptPart::~KeptPart()
{
    if (!closed_)
        keep(true);
}

void KeptPart::begin(std::optional<PartRecord> record, std::int64_t offset)
{
    // A record that is no longer true goes first: a kill now leaves a part
    // that no record vouches for, which is never continued.
    removeFile(store_.recordPath(remote_));
    store_.makeFolder();
    file_ = NativeFile::openForContinuing(store_.dataPath(remote_), static_cast<std::uint64_t>(offset));
    begun_ = true;
    length_ = offset;
    recorded_ = offset;
    recordedAt_ = std::chrono::steady_clock::now();
    record_ = std::move(record);
    if (!record_)
        return;
    record_->remote = remote_;
    // What an earlier attempt kept is vouched for again at once; a new part
    // gets its record with its first flush, so that a small file that
    // arrives whole at once costs no record.
    if (offset > 0)
        this->record(offset);
}

void KeptPart::record(std::int64_t length)
{
    record_->length = length;
    store_.writeRecord(*record_);
    recorded_ = length;
    recordedAt_ = std::chrono::steady_clock::now();
}

bool KeptPart::write(const char* data, std::size_t size)
{
    try {
        file_.write(data, size);
        length_ += static_cast<std::int64_t>(size);
        if (record_ && (length_ - recorded_ >= kFlushBytes ||
                        std::chrono::steady_clock::now() - recordedAt_ >= kFlushPeriod)) {
            // The record never claims more than the disk holds.
            file_.flush();
            record(length_);
        }
        return true;
    } catch (const FileSystemError& error) {
        errorText_ = downloadWriteFailure(error, targetPath_);
        return false;
    }
}

void KeptPart::commit()
{
    closed_ = true;
    try {
        if (!begun_)
            begin(std::nullopt, 0);  // an empty file: no data ever came
        // No write-back is started for the whole archive: it is deleted
        // before the flush that ends the update, so data not yet written
        // never goes to disk.
        file_.close();
    } catch (const FileSystemError& error) {
        store_.remove(remote_);
        throw systemFileError(error.error(), targetPath_);
    }
    removeFile(store_.recordPath(remote_));
    if (const std::optional<SystemError> error = renameReplacing(store_.dataPath(remote_), targetPath_)) {
        store_.remove(remote_);
        throw systemFileError(*error, targetPath_);
    }
    committed_ = true;
}

void KeptPart::keep(bool final)
{
    closed_ = true;
    if (committed_ || !begun())
        return;
    try {
        if (file_.isOpen()) {
            file_.flush();
            file_.close();
        }
        if (record_ && length_ > 0 && !(final && length_ < kMinKeptBytes)) {
            record(length_);
            return;
        }
    } catch (const FileSystemError&) {
        // A part that cannot be kept safely is not kept.
    }
    discard();
}

void KeptPart::discard()
{
    closed_ = true;
    try {
        file_.close();
    } catch (const FileSystemError&) {
        // The part goes anyway.
    }
    if (!committed_)
        store_.remove(remote_);
}

std::optional<PartRecord> KeptPart::record() const
{
    if (!begun())
        return continues_;
    if (!record_)
        return std::nullopt;
    PartRecord now = *record_;
    now.length = length_;
    return now;
}

}  // namespace updater
