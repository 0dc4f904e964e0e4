#include "shared_download.h"

#include "run_error.h"

namespace updater {

bool SharedDownload::write(const char* data, std::size_t size, std::string& error)
{
    const std::lock_guard lock(mutex_);
    if (dropped_) {
        error = "pobieranie przerwane";
        return false;
    }
    if (file_.write(data, size))
        return true;
    error = file_.errorText();
    return false;
}

void SharedDownload::commit()
{
    const std::lock_guard lock(mutex_);
    if (dropped_)
        throw RunError(ErrorNumber::TransferFailed, "pobieranie przerwane: " + file_.targetPath());
    file_.commit();
}

void SharedDownload::drop()
{
    const std::lock_guard lock(mutex_);
    dropped_ = true;
    file_.discard();
}

}  // namespace updater
