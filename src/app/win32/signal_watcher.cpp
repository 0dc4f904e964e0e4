#include "signal_watcher.h"

#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <string>

namespace updater {

// Windows calls the console's control handler on a thread of its own: it
// posts the call to the loop. For a closed console, a log-off or a shutdown
// the process ends as soon as the handler returns, so the handler waits
// (a few seconds at most) until the watcher is gone: the program has then
// ended its update cleanly.
namespace {

// What the handler needs of the watcher.
struct ConsoleWatch {
    EventLoop* loop = nullptr;
    std::shared_ptr<std::function<void()>> callback;
    HANDLE ended = nullptr;
};

std::atomic<ConsoleWatch*> current{nullptr};

}  // namespace

struct SignalWatcher::Watch : ConsoleWatch {};

}  // namespace updater

namespace {

BOOL WINAPI onConsoleEvent(DWORD event)
{
    using updater::current;
    auto* watch = current.load();
    if (watch == nullptr)
        return FALSE;  // the default: the process ends
    std::weak_ptr<std::function<void()>> callback = watch->callback;
    watch->loop->post([callback] {
        if (const auto call = callback.lock(); call && *call)
            (*call)();
    });
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        WaitForSingleObject(watch->ended, 4500);
    return TRUE;
}

}  // namespace

namespace updater {

SignalWatcher::SignalWatcher(EventLoop& loop, std::function<void()> callback) : watch_(std::make_unique<Watch>())
{
    watch_->loop = &loop;
    watch_->callback = std::make_shared<std::function<void()>>(std::move(callback));
    watch_->ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (watch_->ended == nullptr)
        throw std::runtime_error("nie można przygotować obsługi Ctrl+C: błąd " + std::to_string(GetLastError()));
    current.store(watch_.get());
    // Ctrl+C is delivered even to a program started from a script that
    // disabled it for its children.
    SetConsoleCtrlHandler(nullptr, FALSE);
    if (!SetConsoleCtrlHandler(onConsoleEvent, TRUE)) {
        const DWORD error = GetLastError();
        current.store(nullptr);
        CloseHandle(watch_->ended);
        throw std::runtime_error("nie można przygotować obsługi Ctrl+C: błąd " + std::to_string(error));
    }
}

SignalWatcher::~SignalWatcher()
{
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    current.store(nullptr);
    SetEvent(watch_->ended);
    // A handler may still be waiting on the event; it is closed with the
    // process rather than under it.
}

}  // namespace updater
