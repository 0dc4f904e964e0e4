/*
 * Puts one lock and one stop flag in front of two kinds of download file. The constructor chosen
 * sets either temporary_ or kept_, and the other stays null for the object's life, so the methods
 * branch on which one exists. A kept part must be opened with beginPart() before data is written,
 * while a temporary file is ready at once.
 */
#include "shared_download.h"

#include "run_error.h"

namespace updater {

SharedDownload::SharedDownload(const std::string& targetPath)
    : targetPath_(targetPath), temporary_(std::make_unique<PartialDownload>(targetPath))
{
}

SharedDownload::SharedDownload(const std::string& targetPath, const PartStore& store, const std::string& remote,
                               std::optional<PartRecord> continues)
    : targetPath_(targetPath), kept_(std::make_unique<KeptPart>(store, remote, targetPath, std::move(continues)))
{
}

bool SharedDownload::beginPart(std::optional<PartRecord> record, std::int64_t offset, std::string& error)
{
    const std::lock_guard lock(mutex_);
    // A cancel may come in before the part is opened; the flag then stops it from being opened
    // again after the control has let go of it.
    if (dropped_ || !kept_) {
        error = "pobieranie przerwane";
        return false;
    }
    try {
        kept_->begin(std::move(record), offset);
        return true;
    } catch (const FileSystemError& failure) {
        error = failure.description();
        return false;
    }
}

bool SharedDownload::write(const char* data, std::size_t size, std::string& error)
{
    const std::lock_guard lock(mutex_);
    if (dropped_) {
        error = "pobieranie przerwane";
        return false;
    }
    if (temporary_) {
        if (temporary_->write(data, size))
            return true;
        error = temporary_->errorText();
        return false;
    }
    // Data that arrives before beginPart() has succeeded has no file to go to.
    if (!kept_->begun()) {
        error = "pobieranie przerwane";
        return false;
    }
    if (kept_->write(data, size))
        return true;
    error = kept_->errorText();
    return false;
}

void SharedDownload::commit()
{
    const std::lock_guard lock(mutex_);
    if (dropped_)
        throw RunError(ErrorNumber::TransferFailed, "pobieranie przerwane: " + targetPath_);
    if (temporary_)
        temporary_->commit();
    else
        kept_->commit();
}

void SharedDownload::drop()
{
    const std::lock_guard lock(mutex_);
    // Set under the same lock write() takes: a write in progress finishes first, and the next one
    // sees the flag.
    dropped_ = true;
    if (temporary_)
        temporary_->discard();
    else
        kept_->discard();
}

void SharedDownload::keep(bool final)
{
    const std::lock_guard lock(mutex_);
    // The flag means closed to writing, not deleted: a kept part stays on disk, yet write() and
    // commit() refuse from here on.
    dropped_ = true;
    if (temporary_)
        temporary_->discard();
    else
        kept_->keep(final);
}

std::optional<PartRecord> SharedDownload::partRecord() const
{
    // The lock is needed for reading too, as the worker may be writing to the part meanwhile.
    const std::lock_guard lock(mutex_);
    return kept_ ? kept_->record() : std::nullopt;
}

}  // namespace updater
