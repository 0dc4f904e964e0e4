#pragma once

#include <cstddef>
#include <string>

#include "native_file.h"

namespace updater {

// The file a GET writes: a temporary file beside the target, in the same
// folder, renamed onto the target only when the whole file has arrived. A
// download that is dropped (failure, cancel, destruction) leaves nothing at
// the target and removes its temporary file.
class PartialDownload {
public:
    // Creates the temporary file beside `targetPath` (its folder must exist).
    // Throws RunError naming the folder when it cannot be created.
    explicit PartialDownload(const std::string& targetPath);
    ~PartialDownload();

    PartialDownload(const PartialDownload&) = delete;
    PartialDownload& operator=(const PartialDownload&) = delete;

    // Appends data; false (with errorText() set) when the write fails. A full
    // disk or an exhausted quota is named as such.
    bool write(const char* data, std::size_t size);

    // Closes the file and renames it onto the target, replacing an existing
    // file; it is not flushed to disk, as an archive only serves its own run.
    // Throws RunError naming the target when that fails; the temporary file
    // is then removed.
    void commit();

    // Removes the temporary file; harmless when already done.
    void discard();

    const std::string& targetPath() const { return targetPath_; }
    const std::string& errorText() const { return errorText_; }

private:
    std::string targetPath_;
    std::string tempPath_;
    std::string errorText_;
    NativeFile file_;
};

}  // namespace updater
