#pragma once

#include <chrono>
#include <functional>

#include "event_loop.h"

namespace updater::test {

// Handles the loop's events until `done` holds or `limit` has passed;
// returns whether `done` held.
inline bool runUntil(EventLoop& loop, const std::function<bool()>& done,
                     std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        loop.processEvents(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace updater::test
