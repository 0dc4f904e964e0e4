#pragma once

#include <functional>
#include <string>
#include <vector>

#include "transfer_control.h"
#include "transfer_wait.h"

namespace updater::test {

// The calls the window made on its collaborators, in order, shared by the
// fakes so that a test sees the sequence across all of them.
using CallLog = std::vector<std::string>;

// Records every call; runs `onCancel` (when set) inside cancel().
class FakeTransferControl : public TransferControl {
public:
    explicit FakeTransferControl(CallLog& log) : log_(log) {}

    void list(const std::string& remoteFolder) override { log_.push_back("list " + remoteFolder); }
    void download(const std::string& remoteFile, const std::string& localFile) override
    {
        log_.push_back("download " + remoteFile + " " + localFile);
    }

    void cancel() override
    {
        log_.push_back("cancel");
        if (onCancel) {
            onCancel();
        }
    }

    bool stillExecuting() const override { return false; }
    void setDownloadLimit(std::int64_t) override {}
    bool endedOverLimit() const override { return false; }
    void keepPartsIn(const std::string&, const std::vector<ResumableFile>&) override {}

    std::function<void()> onCancel;

private:
    CallLog& log_;
};

// Records what the window does to the poll timer.
class FakeTransferWait : public TransferWait {
public:
    explicit FakeTransferWait(CallLog& log) : log_(log) {}

    void clearDone() override { log_.push_back("clear done"); }
    void waitForTransfer() override { log_.push_back("wait"); }
    void setTimerInterval(int milliseconds) override
    {
        log_.push_back("timer interval " + std::to_string(milliseconds));
    }
    void setTimerEnabled(bool enabled) override
    {
        log_.push_back(enabled ? "timer on" : "timer off");
    }

private:
    CallLog& log_;
};

}  // namespace updater::test
