#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace updater {

// The event loop of the program's one UI thread, as the connection and the
// modes drive it: tasks posted from any thread, timers, and a local wait that
// handles events, so that the thread never blocks on the network. The Qt
// window, the Win32 window and the modes without a window each bring their
// own; everything else runs on whichever it is given.
class EventLoop {
public:
    // A timer whose ticks run on the loop's thread, inside processEvents.
    // Made stopped; destroying it stops it.
    class Timer {
    public:
        virtual ~Timer() = default;
        // Ticks every `period` from now on (restarting a running timer).
        virtual void start(std::chrono::milliseconds period) = 0;
        // Ticks once, `delay` from now, then stops.
        virtual void startOnce(std::chrono::milliseconds delay) = 0;
        virtual void stop() = 0;
        virtual bool active() const = 0;
    };

    virtual ~EventLoop() = default;

    // Queues `task` to run on the loop's thread after what is queued already,
    // never inside this call. Safe from any thread.
    virtual void post(std::function<void()> task) = 0;

    // Handles what is due (posted tasks, timer ticks, a window's messages),
    // first waiting up to `maxWait` for something when nothing is. Returns
    // after that one round; a task may call it again (nested).
    virtual void processEvents(std::chrono::milliseconds maxWait) = 0;

    // Makes a processEvents that is waiting return soon. Safe from any
    // thread.
    virtual void wakeUp() = 0;

    // A new timer that calls `tick` on the loop's thread.
    virtual std::unique_ptr<Timer> makeTimer(std::function<void()> tick) = 0;
};

}  // namespace updater
