#pragma once

#include <chrono>
#include <functional>

#include "queue_event_loop.h"

namespace updater::testing {

// The event loop of the test thread: the controls, waits and windows under
// test report through it.
inline QueueEventLoop& testLoop()
{
    static QueueEventLoop loop;
    return loop;
}

// Handles events, asleep while there are none, until `condition` holds or
// `milliseconds` have passed. Returns whether the condition holds.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 20000)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (Clock::time_point now = Clock::now(); !condition() && now < end; now = Clock::now())
        testLoop().processEvents(std::min(std::chrono::ceil<std::chrono::milliseconds>(end - now),
                                          std::chrono::milliseconds(100)));
    // What is due by now is handled once more, so a zero wait flushes it.
    if (!condition())
        testLoop().processEvents(std::chrono::milliseconds(0));
    return condition();
}

}  // namespace updater::testing
