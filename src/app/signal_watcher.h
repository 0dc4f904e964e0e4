#pragma once

#include <functional>
#include <memory>

#include "event_loop.h"

namespace updater {

// Turns the requests from outside to stop the program (SIGINT and SIGTERM;
// on Windows Ctrl+C, Ctrl+Break and a closed console) into a call on the
// event loop's thread, so they can close the window like its close command.
// One instance at a time.
class SignalWatcher {
public:
    // Starts watching; `onSignal` runs on `loop`'s thread, which must outlive
    // the watcher. Throws std::runtime_error (a Polish text with the system's
    // reason) when the watch cannot be set up: the requests would otherwise
    // go unheard.
    SignalWatcher(EventLoop& loop, std::function<void()> onSignal);
    // Stops watching: the requests take their default effect again.
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

}  // namespace updater
