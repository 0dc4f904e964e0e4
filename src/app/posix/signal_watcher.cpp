#include "signal_watcher.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace updater {
namespace {

// Read by the signal handler, which may interrupt any code of any thread:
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

// The handler writes a byte into a pipe; a thread of the watcher's own reads
// it and posts the call to the loop.
struct SignalWatcher::Watch {
    int pipe[2] = {-1, -1};
    std::shared_ptr<std::function<void()>> callback;
    std::thread reader;
};

SignalWatcher::SignalWatcher(EventLoop& loop, std::function<void()> callback) : watch_(std::make_unique<Watch>())
{
    watch_->callback = std::make_shared<std::function<void()>>(std::move(callback));
    // Without the pipe, SIGINT and SIGTERM could not end the program
    // cleanly: better not to start than to ignore them.
    if (::pipe2(watch_->pipe, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("nie można przygotować obsługi sygnałów SIGINT i SIGTERM: ") +
                                 std::strerror(errno));
    // The handler must never block; the reader may.
    ::fcntl(watch_->pipe[1], F_SETFL, O_NONBLOCK);
    writeEnd.store(watch_->pipe[1]);

    watch_->reader = std::thread([&loop, fd = watch_->pipe[0],
                                  callback = std::weak_ptr<std::function<void()>>(watch_->callback)] {
        char buffer[16];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return;  // the watcher closed the pipe
            loop.post([callback] {
                if (const auto call = callback.lock(); call && *call)
                    (*call)();
            });
        }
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
    ::close(watch_->pipe[1]);  // the reader sees the end and returns
    watch_->reader.join();
    ::close(watch_->pipe[0]);
}

}  // namespace updater
