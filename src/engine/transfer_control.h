#pragma once

#include <cstdint>
#include <string>

namespace updater {

// The part of the transfer control that the update run drives.
class TransferControl {
public:
    virtual ~TransferControl() = default;

    // Starts listing a remote folder ("qv_1/": below the login folder, "/"
    // between folders) and returns at once. Throws RunError
    // (ServerUnreachable when the server cannot be reached).
    virtual void list(const std::string& remoteFolder) = 0;

    // Starts fetching one remote file (as list() names folders) into
    // `localFile`, a path as it stands on disk whose folder exists, and
    // returns at once. A download that fails stores nothing. Throws as list().
    virtual void download(const std::string& remoteFile, const std::string& localFile) = 0;

    // Stops the running request; harmless when idle.
    virtual void cancel() = 0;

    // True from list() or download() until the request has fully ended.
    virtual bool stillExecuting() const = 0;

    // The most bytes the next download may store (-1: no cap); it applies to that
    // download only. One that would store more ends in failure, storing nothing.
    virtual void setDownloadLimit(std::int64_t maxBytes) = 0;

    // Whether the last request ended because its file outgrew that cap.
    virtual bool endedOverLimit() const = 0;
};

}  // namespace updater
