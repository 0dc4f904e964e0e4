#include "signal_watcher.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace updater {
namespace {

// Read by the signal handler, which may interrupt any code of this thread:
// only a lock-free atomic is safe to share with it.
std::atomic<int> writeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int)
{
    const int saved = errno;  // the interrupted code may be about to read it
    const char byte = 1;
    [[maybe_unused]] const auto ignored = ::write(writeEnd.load(std::memory_order_relaxed), &byte, 1);
    errno = saved;
}

}  // namespace

SignalWatcher::SignalWatcher(std::function<void()> callback) : onSignal_(std::move(callback))
{
    // Without the pipe, SIGINT and SIGTERM could not end the program
    // cleanly: better not to start than to ignore them.
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(std::string("nie można przygotować obsługi sygnałów SIGINT i SIGTERM: ") +
                                 std::strerror(errno));
    writeEnd.store(pipe_[1]);
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char buffer[16];
        while (::read(pipe_[0], buffer, sizeof buffer) > 0) {
        }
        if (onSignal_)
            onSignal_();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

SignalWatcher::~SignalWatcher()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    writeEnd.store(-1);
    notifier_.reset();
    for (const int fd : pipe_)
        if (fd >= 0)
            ::close(fd);
}

}  // namespace updater
