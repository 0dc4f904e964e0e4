/*
 * Runs steps handed in as functions and turns a RunError into a reported end of the run, a false
 * result or a call to `restore`.
 */
#include "error_regimes.h"

#include "run_error.h"

namespace updater {

void ErrorRegimes::stopOnError(const std::function<void()>& steps)
{
    try {
        steps();
    } catch (const RunError& error) {
        // Noted before the box is built: if this is the first failure, detailFor finds the same
        // text and leaves the detail empty.
        cause_.note(error.description());
        window_.showBox(BoxKind::Error, error.description(), kErrorTitle, cause_.detailFor(error.description()));
        throw RunEnd{RunOutcome::StoppedOnError};
    }
}

bool ErrorRegimes::ignoreErrors(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const RunError& error) {
        // A work folder that exists already is the usual case, no failure.
        if (error.number() != ErrorNumber::FileExists)
            cause_.note(error.description());
        return false;
    }
}

void ErrorRegimes::restoreOnError(const std::function<void()>& steps, const std::function<void()>& restore)
{
    try {
        steps();
    } catch (const RunError& error) {
        cause_.note(error.description());
        // When `restore` returns normally, so does this method; only `restore` can end the run.
        restore();
    }
}

}  // namespace updater
