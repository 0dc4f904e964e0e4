#pragma once

#include <string>
#include <vector>

#include "transfer_progress.h"

namespace updater::testing {

// Records what the run shows of its downloads, one line per call
// ("file KLIENT.EXE 1/3", "bytes 10/20", "ended").
class RecordingProgress : public TransferProgress {
public:
    void fileStarted(const std::string& name, int index, int count) override
    {
        calls.push_back("file " + name + " " + std::to_string(index) + "/" + std::to_string(count));
    }
    void bytesReceived(std::int64_t received, std::int64_t total) override
    {
        calls.push_back("bytes " + std::to_string(received) + "/" + std::to_string(total));
    }
    void downloadsEnded() override { calls.push_back("ended"); }

    std::vector<std::string> calls;
};

}  // namespace updater::testing
