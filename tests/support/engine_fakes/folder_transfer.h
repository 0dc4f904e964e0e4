#pragma once

#include <functional>
#include <string>
#include <vector>

#include "transfer_control.h"
#include "transfer_wait.h"

namespace updater::testing {

// A transfer control and wait that serve a local folder as the server: a GET
// copies `serverRoot/<remote>` to the local path when it exists (the remote
// name as sent, so case matters as on a real server) and stores nothing
// otherwise. Records every request, as "DIR <folder>" or "GET <remote>
// \"<local>\"", and every timer change.
class FolderTransfer : public TransferControl, public TransferWait {
public:
    explicit FolderTransfer(std::string serverRoot) : serverRoot_(std::move(serverRoot)) {}

    void list(const std::string& remoteFolder) override;
    void download(const std::string& remoteFile, const std::string& localFile) override;
    void cancel() override { ++cancels; }
    bool stillExecuting() const override { return false; }
    // A download of a file larger than the limit stores nothing, as the real
    // control stops it.
    void setDownloadLimit(std::int64_t maxBytes) override { limit_ = maxBytes; }
    bool endedOverLimit() const override { return overLimit_; }
    // Records where the run keeps parts and of which files.
    void keepPartsIn(const std::string& partFolder, const std::vector<ResumableFile>& files) override
    {
        partFolder_ = partFolder;
        resumable_ = files;
    }
    std::string partFolder_;
    std::vector<ResumableFile> resumable_;

    void clearDone() override { ++clears; }
    void waitForTransfer() override { ++waits; }
    void setTimerInterval(int milliseconds) override { timerInterval = milliseconds; }
    void setTimerEnabled(bool enabled) override { timerEnabled = enabled; }

    std::vector<std::string> commands;
    int cancels = 0;
    int clears = 0;
    int waits = 0;
    int timerInterval = 5;
    bool timerEnabled = true;

    std::vector<std::int64_t> limits;  // the cap of each download, -1 for none

private:
    std::string serverRoot_;
    std::int64_t limit_ = -1;
    bool overLimit_ = false;
};

}  // namespace updater::testing
