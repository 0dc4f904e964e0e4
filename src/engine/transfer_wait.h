#pragma once

namespace updater {

// The window's flag TransferDone, its wait and the poll timer that sets it.
class TransferWait {
public:
    virtual ~TransferWait() = default;

    // TransferDone := false. Called right before every execute().
    virtual void clearDone() = 0;

    // Handles window events until a timer tick has found the transfer control
    // idle. Returns at once when the flag is already set. Throws WindowGone when
    // the window is closed or cancelled meanwhile.
    virtual void waitForTransfer() = 0;

    // The poll timer's period in milliseconds; 0 stops its ticks.
    virtual void setTimerInterval(int milliseconds) = 0;

    virtual void setTimerEnabled(bool enabled) = 0;
};

}  // namespace updater
