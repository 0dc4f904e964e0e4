#pragma once

#include <string>

#include "error_regimes.h"
#include "run_services.h"

namespace updater {

// One whole update of the program folder, from the client program check to
// the release notes. Runs once, on the window's thread, after the OK action
// has probed the server.
class UpdateRun {
public:
    UpdateRun(const RunServices& services, std::string programFolder);

    // Runs every phase in order, each under its error regime, and says how the
    // run ended. Throws RunError only for an error raised while a regime's own
    // handling was at work (above all a failed move of the rollback), and
    // WindowGone when the window went away during a wait.
    RunOutcome run();

private:
    RunServices services_;
    std::string programFolder_;
};

}  // namespace updater
