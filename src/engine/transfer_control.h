#pragma once

#include <cstdint>
#include <string>

namespace updater {

// The part of the transfer control that the update run drives.
class TransferControl {
public:
    virtual ~TransferControl() = default;

    // Starts a command against the configured server and returns at once:
    // "DIR <folder>" or "GET <remote> \"<local path>\"", the verb in either
    // case. An empty `url` means the configured server. Throws RunError
    // (ServerUnreachable when the server cannot be reached).
    virtual void execute(const std::string& url, const std::string& command) = 0;

    // Stops any running command; harmless when idle.
    virtual void cancel() = 0;

    // True from execute() until the command has fully ended.
    virtual bool stillExecuting() const = 0;

    // The most bytes the next GET may store (-1: no cap); it applies to that
    // GET only. One that would store more ends in failure, storing nothing.
    virtual void setDownloadLimit(std::int64_t maxBytes) = 0;

    // Whether the last command ended because its file outgrew that cap.
    virtual bool endedOverLimit() const = 0;
};

}  // namespace updater
