#pragma once

#include <string>
#include <vector>

#include "error_regimes.h"
#include "run_services.h"
#include "update_entry.h"

namespace updater {

struct RunState;

// One whole update of the program folder, from the client program check to
// the release notes. Runs once, on the window's thread, after the OK action
// has probed the server.
class UpdateRun {
public:
    enum class Mode {
        Update,     // the whole update
        CheckOnly,  // up to the selection: nothing is downloaded or installed
    };

    UpdateRun(const RunServices& services, std::string programFolder, Mode mode = Mode::Update);

    // Runs every phase in order, each under its error regime, and says how the
    // run ended. Throws RunError only for an error raised while a regime's own
    // handling was at work (above all a failed move of the rollback), and
    // WindowGone when the window went away during a wait.
    // A check ends with UpToDate or UpdateWaiting (or a failure), having
    // changed nothing in the program folder but the staging folder.
    RunOutcome run();

    // The files the run selected, once run() has returned.
    const std::vector<UpdateEntry>& selection() const { return selection_; }

private:
    RunOutcome runPhases(RunState& state);

    RunServices services_;
    std::string programFolder_;
    Mode mode_;
    std::vector<UpdateEntry> selection_;
};

}  // namespace updater
