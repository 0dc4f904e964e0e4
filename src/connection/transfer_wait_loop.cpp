#include "transfer_wait_loop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

#include "run_error.h"

namespace updater {

TransferWaitLoop::TransferWaitLoop(const TransferControl& control, EventPump pump)
    : control_(control), pump_(std::move(pump))
{
    if (!pump_)
        pump_ = [] { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); };
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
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
        pump_();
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
    if (timer_.isActive())
        tick();
}

void TransferWaitLoop::windowGone()
{
    gone_ = true;
    timer_.stop();
    // A wait asleep in the event loop wakes up and sees that it must end.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

void TransferWaitLoop::updateTimer()
{
    if (gone_ || !enabled_ || interval_ <= 0) {
        timer_.stop();
        return;
    }
    timer_.start(interval_);
}

}  // namespace updater
