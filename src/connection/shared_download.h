#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "partial_download.h"

namespace updater {

// The partial file of a running GET, shared by the transfer worker's thread,
// which writes it, and the control on the window's thread, which commits or
// drops it. Each call holds the lock for its whole length, so a drop (a
// cancel) never overlaps a write: once drop() has returned the temporary file
// is gone and every later write fails.
class SharedDownload {
public:
    // Creates the temporary file beside `targetPath`. Throws RunError as
    // PartialDownload does.
    explicit SharedDownload(const std::string& targetPath) : file_(targetPath) {}

    SharedDownload(const SharedDownload&) = delete;
    SharedDownload& operator=(const SharedDownload&) = delete;

    // Appends data; false with the reason in `error` when the write fails or
    // the file has been dropped.
    bool write(const char* data, std::size_t size, std::string& error);

    // Renames the whole file onto the target. Throws RunError as
    // PartialDownload::commit does, and when the file has been dropped.
    void commit();

    // Removes the temporary file; later writes and commits fail.
    void drop();

    const std::string& targetPath() const { return file_.targetPath(); }

private:
    std::mutex mutex_;
    PartialDownload file_;
    bool dropped_ = false;
};

}  // namespace updater
