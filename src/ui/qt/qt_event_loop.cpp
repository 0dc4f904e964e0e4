/*
 * Maps the event loop interface onto Qt: tasks, timers and wake-ups go through the thread that
 * context_ belongs to. processEvents makes either one pass without blocking or a single wait
 * bounded by waitLimit_.
 */
#include "qt_event_loop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace updater {
namespace {

class QtTimer : public EventLoop::Timer {
public:
    explicit QtTimer(std::function<void()> tick)
    {
        // The connection ends with timer_, so tick is not called once this object is gone.
        QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(tick)] { tick(); });
    }

    void start(std::chrono::milliseconds period) override
    {
        timer_.setSingleShot(false);
        timer_.start(period);
    }
    void startOnce(std::chrono::milliseconds delay) override
    {
        timer_.setSingleShot(true);
        timer_.start(delay);
    }
    void stop() override { timer_.stop(); }
    bool active() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

}  // namespace

QtEventLoop::QtEventLoop() : waitLimit_(new QTimer(&context_))
{
    waitLimit_->setSingleShot(true);
}

QtEventLoop::~QtEventLoop() = default;

void QtEventLoop::post(std::function<void()> task)
{
    // A task still queued when the loop goes is dropped with its context.
    QMetaObject::invokeMethod(&context_, std::move(task), Qt::QueuedConnection);
}

void QtEventLoop::processEvents(std::chrono::milliseconds maxWait)
{
    if (maxWait.count() <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // The timer's own event ends the wait when nothing else comes first.
    waitLimit_->start(maxWait);
    // Returns after the first events handled, not after the full time: with a maxWait of 200 ms,
    // an event at 50 ms ends the wait there.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    waitLimit_->stop();
}

void QtEventLoop::wakeUp()
{
    // Looked up by the thread of context_, not the caller's, so a call from another thread wakes
    // the right loop.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(context_.thread()))
        dispatcher->wakeUp();
}

std::unique_ptr<EventLoop::Timer> QtEventLoop::makeTimer(std::function<void()> tick)
{
    return std::make_unique<QtTimer>(std::move(tick));
}

}  // namespace updater
