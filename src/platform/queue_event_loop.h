#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "event_loop.h"

namespace updater {

// An event loop without a window: a queue of posted tasks and a list of
// timers, for the modes that show none and for tests. It lives on the thread
// that calls processEvents.
class QueueEventLoop : public EventLoop {
public:
    QueueEventLoop();
    ~QueueEventLoop() override;

    QueueEventLoop(const QueueEventLoop&) = delete;
    QueueEventLoop& operator=(const QueueEventLoop&) = delete;

    void post(std::function<void()> task) override;
    // Runs the tasks queued when it starts (not those they post) and the
    // timers that are due; waits first, until a post, a wake-up, the next
    // timer or `maxWait`, when none of them is.
    void processEvents(std::chrono::milliseconds maxWait) override;
    void wakeUp() override;
    std::unique_ptr<Timer> makeTimer(std::function<void()> tick) override;

private:
    class QueueTimer;
    using Clock = std::chrono::steady_clock;

    // The earliest moment a running timer is due; max() when none runs.
    Clock::time_point nextDue() const;
    // Ticks the timers that are due, each at most once.
    bool runDueTimers();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool woken_ = false;
    // Timers are touched on the loop's thread only.
    std::vector<QueueTimer*> timers_;
};

}  // namespace updater
