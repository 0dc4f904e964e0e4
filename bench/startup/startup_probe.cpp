// Start-up probe: runs the updater's window mode exactly as the updater does
// (runWithWindow, which loads the window module built into the program), and
// once the window has been painted for the first time prints CLOCK_MONOTONIC
// in nanoseconds on standard output and ends at once. The bench driver takes
// the clock just before it starts the probe; the difference is the start-up
// time. Nothing of the product changes: the watcher is installed when the
// application object is made, through Qt's start-up function hook. (The probe
// links Qt for its watcher, so Qt's libraries load when the probe starts
// rather than with the module: the same work at another moment.)

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <exception>
#include <string>
#include <unistd.h>

#include "program_folder.h"
#include "run_modes.h"

namespace {

class FirstPaintWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Paint) {
            const auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && widget->isWindow()) {
                seen_ = true;
                // Runs after this paint and the flush of the window's backing
                // store that follows it in the same pass.
                QTimer::singleShot(0, [] {
                    timespec now{};
                    clock_gettime(CLOCK_MONOTONIC, &now);
                    std::printf("%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                    std::fflush(stdout);
                    ::_exit(0);
                });
            }
        }
        return false;
    }

private:
    bool seen_ = false;
};

void installWatcher()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    QCoreApplication::instance()->installEventFilter(new FirstPaintWatcher(QCoreApplication::instance()));
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installWatcher)

int main(int argc, char** argv)
{
    try {
        updater::runWithWindow(argc, argv, updater::CommandLine{}, updater::programFolder());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup_probe: %s\n", error.what());
        return 1;
    }
    // The window closed before it was painted (bad settings, for instance).
    std::fprintf(stderr, "startup_probe: the window was never painted\n");
    return 1;
}
