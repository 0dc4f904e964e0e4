#pragma once

#include <functional>

#include "failure_cause.h"
#include "window_services.h"

namespace updater {

// How an update run ended.
enum class RunOutcome {
    Completed,       // "Aktualizacja zakończona" shown, window closed
    Refused,         // a detected failure was reported and the window closed
    StoppedOnError,  // a run-time error was reported; the window stays open
    RolledBack,      // the installation failed and was undone; the window stays open
    UpToDate,        // a check found nothing to update
    UpdateWaiting,   // a check found files to update
};

// Thrown inside the run to end it at once with an outcome.
struct RunEnd {
    RunOutcome outcome;
};

// The three ways the run treats a run-time error (RunError) raised by a step.
// Anything that is not a RunError (RunEnd, WindowGone) passes through all of
// them. An error raised while a regime handles one is not caught here: it
// leaves the run for the OK action's handler. Every error they catch is
// noted as a cause, but for a folder that exists already.
class ErrorRegimes {
public:
    ErrorRegimes(WindowServices& window, FailureCause& cause) : window_(window), cause_(cause) {}

    // StopOnError: reports the error's description in a "Błąd" box and ends the
    // run with the window open.
    void stopOnError(const std::function<void()>& steps);

    // IgnoreErrors: a failing step is passed over. Returns whether it succeeded.
    bool ignoreErrors(const std::function<void()>& step);

    // RestoreOnError: on an error runs `restore`, then ends the run as it says.
    void restoreOnError(const std::function<void()>& steps, const std::function<void()>& restore);

private:
    WindowServices& window_;
    FailureCause& cause_;
};

}  // namespace updater
