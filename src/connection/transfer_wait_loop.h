#pragma once

#include <memory>

#include "event_loop.h"
#include "transfer_control.h"
#include "transfer_wait.h"

namespace updater {

// The window's flag TransferDone, its poll timer Timer1 and the wait on
// both. The timer starts enabled with no period, so it does not tick until a
// period is set; it ticks only while it is enabled and its period is above 0
// (a period of 0 stops it: a timer of 0 ms would fire without pause).
class TransferWaitLoop : public TransferWait {
public:
    // `control` is asked by every tick whether it still executes; the wait
    // handles the events of `loop`, whose timer Timer1 is. Both must outlive
    // the wait.
    TransferWaitLoop(const TransferControl& control, EventLoop& loop);

    TransferWaitLoop(const TransferWaitLoop&) = delete;
    TransferWaitLoop& operator=(const TransferWaitLoop&) = delete;

    void clearDone() override;
    // Handles events until the flag is set; returns at once, handling no
    // event, when it is already set. Throws WindowGone once windowGone() has
    // been called, before or during the wait, whatever the flag.
    void waitForTransfer() override;
    // Restarts the period; 0 or less stops the ticks.
    void setTimerInterval(int milliseconds) override;
    void setTimerEnabled(bool enabled) override;

    // The tick of Timer1: sets the flag when the control is idle.
    void tick();
    // A tick at once, without waiting for the period, while the timer runs:
    // lets a wait end as soon as the control turns idle instead of at the
    // next 5 ms tick. Does nothing while the timer is stopped.
    void tickNow();

    // Called by the window's unload: the timer stops for good and every
    // running or later wait throws WindowGone.
    void windowGone();

    bool transferDone() const { return done_; }
    bool timerTicking() const { return timer_->active(); }
    int timerInterval() const { return interval_; }
    bool timerEnabled() const { return enabled_; }

private:
    void updateTimer();

    const TransferControl& control_;
    EventLoop& loop_;
    std::unique_ptr<EventLoop::Timer> timer_;
    bool done_ = false;
    bool enabled_ = true;
    int interval_ = 0;
    bool gone_ = false;
};

}  // namespace updater
