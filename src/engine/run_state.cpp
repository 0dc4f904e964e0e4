/*
 * Shows the failure, closes the window, then throws RunEnd, which UpdateRun::run turns into the
 * outcome.
 */
#include "run_state.h"

namespace updater {

void RunState::refuse(const std::string& text)
{
    io.window.showBox(BoxKind::Error, text, kAppTitle, io.cause.detailFor(text));
    io.window.closeWindow();
    throw RunEnd{RunOutcome::Refused};
}

}  // namespace updater
