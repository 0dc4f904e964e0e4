#include "transfer_wait_loop.h"

#include "run_error.h"

namespace updater {
namespace {

// The longest a wait sleeps in the loop at a time; the tick or a wake-up
// ends the sleep sooner.
constexpr std::chrono::milliseconds kWaitSlice{1000};

}  // namespace

TransferWaitLoop::TransferWaitLoop(const TransferControl& control, EventLoop& loop)
    : control_(control), loop_(loop), timer_(loop.makeTimer([this] { tick(); }))
{
}

void TransferWaitLoop::clearDone()
{
    done_ = false;
}

void TransferWaitLoop::waitForTransfer()
{
    // The window's end wins over the flag: once it is gone, no step after
    // a wait may run, even when a last tick has set the flag.
    for (;;) {
        if (gone_)
            throw WindowGone{};
        if (done_)
            return;
        loop_.processEvents(kWaitSlice);
    }
}

void TransferWaitLoop::setTimerInterval(int milliseconds)
{
    interval_ = milliseconds > 0 ? milliseconds : 0;
    updateTimer();
}

void TransferWaitLoop::setTimerEnabled(bool enabled)
{
    enabled_ = enabled;
    updateTimer();
}

void TransferWaitLoop::tick()
{
    if (!control_.stillExecuting())
        done_ = true;
}

void TransferWaitLoop::tickNow()
{
    if (timer_->active())
        tick();
}

void TransferWaitLoop::windowGone()
{
    gone_ = true;
    timer_->stop();
    // A wait asleep in the event loop wakes up and sees that it must end.
    loop_.wakeUp();
}

void TransferWaitLoop::updateTimer()
{
    if (gone_ || !enabled_ || interval_ <= 0) {
        timer_->stop();
        return;
    }
    timer_->start(std::chrono::milliseconds(interval_));
}

}  // namespace updater
