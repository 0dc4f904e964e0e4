#pragma once

#include <cstdint>
#include <string>

namespace updater {

// What the window shows of the downloads beside the progress line: which
// archive of how many is coming, and how far it has come.
class TransferProgress {
public:
    virtual ~TransferProgress() = default;

    // The download of archive `index` (from 1) of `count` begins; `name` is
    // the file's name as the selection holds it.
    virtual void fileStarted(const std::string& name, int index, int count) = 0;

    // Bytes of the current archive so far, and its size (-1 while unknown).
    virtual void bytesReceived(std::int64_t received, std::int64_t total) = 0;

    // The downloads are over (or given up): nothing more to show.
    virtual void downloadsEnded() = 0;
};

// Shows nothing.
class NoTransferProgress : public TransferProgress {
public:
    void fileStarted(const std::string&, int, int) override {}
    void bytesReceived(std::int64_t, std::int64_t) override {}
    void downloadsEnded() override {}
};

}  // namespace updater
