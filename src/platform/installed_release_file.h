#pragma once

#include <string>

#include "installed_release.h"

namespace updater {

// The record of the highest release sequence installed in a program folder,
// kept in the file kInstalledReleaseFileName ("updater.state") there.
class InstalledReleaseFile : public InstalledReleaseRecord {
public:
    // `programFolder`: the folder's real path, without a trailing "/".
    explicit InstalledReleaseFile(std::string programFolder);

    // Nothing when the file does not exist. Throws ReleaseRefusal
    // (StateUnreadable) when it is no regular file, is larger than a record
    // can be, or holds anything but a record; RunError when it cannot be read.
    std::optional<std::uint64_t> highestInstalled() const override;

    // Replaces the file in one step and makes it durable: the record goes to
    // a temporary file beside it ("updater.state.new"), which is flushed to
    // disk and renamed over it; then the folder is flushed. A failure leaves
    // the previous record as it was. Throws RunError. Assumes one writer at a
    // time (the updater's lock on the program folder).
    void recordInstalled(std::uint64_t sequence) override;

    // The file's full path.
    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

}  // namespace updater
