#include "queue_event_loop.h"

#include <algorithm>

namespace updater {

class QueueEventLoop::QueueTimer : public EventLoop::Timer {
public:
    QueueTimer(QueueEventLoop& loop, std::function<void()> tick) : loop_(loop), tick_(std::move(tick))
    {
        loop_.timers_.push_back(this);
    }
    ~QueueTimer() override
    {
        auto& timers = loop_.timers_;
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    }

    void start(std::chrono::milliseconds period) override { schedule(period, true); }
    void startOnce(std::chrono::milliseconds delay) override { schedule(delay, false); }
    void stop() override { running_ = false; }
    bool active() const override { return running_; }

    Clock::time_point due() const { return due_; }

    // Ticks when due; a repeating timer is due again one period later, and a
    // timer stopped or restarted by its own tick keeps what the tick did.
    bool tickIfDue(Clock::time_point now)
    {
        if (!running_ || now < due_)
            return false;
        if (repeating_)
            due_ = std::max(due_ + period_, now);
        else
            running_ = false;
        // The tick may destroy this timer: it runs from a copy, and nothing
        // of the timer is used after it.
        const std::function<void()> tick = tick_;
        tick();
        return true;
    }

private:
    void schedule(std::chrono::milliseconds period, bool repeating)
    {
        period_ = std::max(period, std::chrono::milliseconds(0));
        repeating_ = repeating;
        due_ = Clock::now() + period_;
        running_ = true;
    }

    QueueEventLoop& loop_;
    std::function<void()> tick_;
    bool running_ = false;
    bool repeating_ = false;
    std::chrono::milliseconds period_{0};
    Clock::time_point due_;
};

QueueEventLoop::QueueEventLoop() = default;

QueueEventLoop::~QueueEventLoop() = default;

void QueueEventLoop::post(std::function<void()> task)
{
    {
        const std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    changed_.notify_all();
}

void QueueEventLoop::wakeUp()
{
    {
        const std::lock_guard lock(mutex_);
        woken_ = true;
    }
    changed_.notify_all();
}

std::unique_ptr<EventLoop::Timer> QueueEventLoop::makeTimer(std::function<void()> tick)
{
    return std::make_unique<QueueTimer>(*this, std::move(tick));
}

QueueEventLoop::Clock::time_point QueueEventLoop::nextDue() const
{
    Clock::time_point next = Clock::time_point::max();
    for (const QueueTimer* timer : timers_)
        if (timer->active())
            next = std::min(next, timer->due());
    return next;
}

bool QueueEventLoop::runDueTimers()
{
    const Clock::time_point now = Clock::now();
    // A tick may make or destroy timers: each round starts from the list as
    // it then stands, and a timer ticks at most once per call.
    std::vector<QueueTimer*> ticked;
    bool any = false;
    for (;;) {
        QueueTimer* due = nullptr;
        for (QueueTimer* timer : timers_)
            if (timer->active() && timer->due() <= now &&
                std::find(ticked.begin(), ticked.end(), timer) == ticked.end()) {
                due = timer;
                break;
            }
        if (due == nullptr)
            return any;
        ticked.push_back(due);
        any = due->tickIfDue(now) || any;
    }
}

void QueueEventLoop::processEvents(std::chrono::milliseconds maxWait)
{
    std::size_t queued = 0;
    {
        std::unique_lock lock(mutex_);
        if (tasks_.empty() && !woken_) {
            const Clock::time_point until = std::min(Clock::now() + maxWait, nextDue());
            changed_.wait_until(lock, until, [this] { return !tasks_.empty() || woken_; });
        }
        woken_ = false;
        queued = tasks_.size();
    }
    // One task at a time from the front: a task that handles events itself
    // (nested) runs the next ones there, still in order. The tasks queued now
    // bound the round, so a task that posts again cannot keep it going.
    for (; queued > 0; --queued) {
        std::function<void()> task;
        {
            const std::lock_guard lock(mutex_);
            if (tasks_.empty())
                break;
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
    runDueTimers();
}

}  // namespace updater
