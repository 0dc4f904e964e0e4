#pragma once

#include <windows.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "event_loop.h"

namespace updater {

// The event loop of the UI thread on Windows. A message-only window receives
// the posted tasks (one wake-up message whenever the queue turns non-empty)
// and the timers' WM_TIMER, so tasks and ticks run wherever that thread
// handles its messages: in processEvents, and in any modal loop of the
// system's (an open message box) as well. processEvents also hands a
// dialog window's keys to the dialog manager, so that Tab, Enter and Esc work
// there.
//
// What a task or a tick throws comes out of the processEvents that ran it
// (or, when a modal loop of the system's ran it, out of the next one).
class Win32EventLoop : public EventLoop {
public:
    // Makes the message-only window on the calling thread, which becomes the
    // loop's thread. Throws std::runtime_error with the system's reason when
    // the window cannot be made.
    Win32EventLoop();
    // Drops the tasks still queued. Call on the loop's thread.
    ~Win32EventLoop() override;

    Win32EventLoop(const Win32EventLoop&) = delete;
    Win32EventLoop& operator=(const Win32EventLoop&) = delete;

    // Safe from any thread.
    void post(std::function<void()> task) override;
    // Waits up to `maxWait` until a message is there (none when one is
    // already), then handles the messages present: posted tasks run in the
    // order they were posted, those they post in a later round; each timer
    // ticks at most once a round. A task may call it again (nested).
    void processEvents(std::chrono::milliseconds maxWait) override;
    // Safe from any thread.
    void wakeUp() override;
    // Timers have the system's granularity: a period below about 10 ms ticks
    // every 10 to 16 ms.
    std::unique_ptr<Timer> makeTimer(std::function<void()> tick) override;

    // From now on, the keyboard messages of `dialog` and its controls go
    // through the dialog manager (IsDialogMessageW); nullptr for none.
    void setDialogWindow(HWND dialog) { dialog_ = dialog; }

private:
    class LoopTimer;

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void runPosted();
    void tick(UINT_PTR id);
    // Posts the wake-up message unless one is on its way; the lock is held.
    void postWakeLocked();
    unsigned long long wakeSerial();
    // Handles one message of a round that began at `roundSerial`, in which
    // the timers `ticked` have ticked; false when the message belongs to the
    // next round, which then gets it.
    bool handle(MSG& message, unsigned long long roundSerial, std::vector<UINT_PTR>& ticked);

    HWND window_ = nullptr;
    HWND dialog_ = nullptr;

    std::mutex mutex_;
    std::deque<std::function<void()>> tasks_;
    bool wakePending_ = false;
    // Counts the wake-up messages posted; a round leaves those posted after
    // it began to the next round.
    unsigned long long wakeSerial_ = 0;

    // On the loop's thread only.
    UINT_PTR nextTimerId_ = 1;
    std::map<UINT_PTR, LoopTimer*> timers_;
};

}  // namespace updater
