#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;

namespace updater {

// Turns SIGINT and SIGTERM into a call on the event loop's thread (through a
// pipe the handler writes to), so they can close the window like its close
// command. One instance at a time.
class SignalWatcher {
public:
    // Installs the handlers. Throws std::runtime_error (a Polish text with the
    // system's reason) when the pipe cannot be made: the signals would
    // otherwise go unheard.
    explicit SignalWatcher(std::function<void()> onSignal);
    ~SignalWatcher();
    SignalWatcher(const SignalWatcher&) = delete;
    SignalWatcher& operator=(const SignalWatcher&) = delete;

private:
    std::function<void()> onSignal_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace updater
