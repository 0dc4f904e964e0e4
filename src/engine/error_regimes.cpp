#include "error_regimes.h"

#include "run_error.h"

namespace updater {

void ErrorRegimes::stopOnError(const std::function<void()>& steps)
{
    try {
        steps();
    } catch (const RunError& error) {
        window_.showBox(BoxKind::Error, error.description(), kErrorTitle);
        throw RunEnd{RunOutcome::StoppedOnError};
    }
}

bool ErrorRegimes::ignoreErrors(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const RunError&) {
        return false;
    }
}

void ErrorRegimes::restoreOnError(const std::function<void()>& steps, const std::function<void()>& restore)
{
    try {
        steps();
    } catch (const RunError&) {
        restore();
    }
}

}  // namespace updater
