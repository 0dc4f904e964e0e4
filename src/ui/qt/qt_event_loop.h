#pragma once

#include <QObject>

#include "event_loop.h"

class QTimer;

namespace updater {

// The event loop of a Qt application's thread: posted tasks are queued
// events, timers are QTimers, and processEvents handles the window's events
// too. The Qt application must exist before it and outlive it.
class QtEventLoop : public EventLoop {
public:
    QtEventLoop();
    ~QtEventLoop() override;

    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    void post(std::function<void()> task) override;
    void processEvents(std::chrono::milliseconds maxWait) override;
    void wakeUp() override;
    std::unique_ptr<Timer> makeTimer(std::function<void()> tick) override;

private:
    QObject context_;  // the thread the tasks run on, and their lifetime
    QTimer* waitLimit_;  // ends a wait for events after its longest
};

}  // namespace updater
