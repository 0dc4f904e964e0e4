#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace updater::testing {

// Handles events, asleep while there are none, until `condition` holds or
// `milliseconds` have passed. Returns whether the condition holds.
inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 20000)
{
    bool expired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&expired] { expired = true; });
    guard.start(milliseconds);
    while (!condition() && !expired)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return condition();
}

}  // namespace updater::testing
