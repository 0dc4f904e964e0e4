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
// otherwise. Records every command and timer change.
class FolderTransfer : public TransferControl, public TransferWait {
public:
    explicit FolderTransfer(std::string serverRoot) : serverRoot_(std::move(serverRoot)) {}

    void execute(const std::string& url, const std::string& command) override;
    void cancel() override { ++cancels; }
    bool stillExecuting() const override { return false; }

    void clearDone() override { ++clears; }
    void waitForTransfer() override { ++waits; }
    void setTimerInterval(int milliseconds) override { timerInterval = milliseconds; }
    void setTimerEnabled(bool enabled) override { timerEnabled = enabled; }

    // Maps the local path as sent onto the folder as it is on disk (the
    // archive commands arrive lower-cased); as sent when empty.
    std::function<std::string(const std::string&)> resolveLocal;

    std::vector<std::string> commands;
    int cancels = 0;
    int clears = 0;
    int waits = 0;
    int timerInterval = 5;
    bool timerEnabled = true;

private:
    std::string serverRoot_;
};

}  // namespace updater::testing
