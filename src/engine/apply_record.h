#pragma once

#include "run_state.h"

namespace updater {

// The journal of the run's apply, as the phases keep it. Before the journal
// exists nothing has been destroyed; while it exists a start-up can undo the
// apply; it goes once the result is on disk.

// Writes the journal naming every entry. Nothing when there is no entry.
// Throws RunError when it cannot be written.
void writeApplyJournal(RunState& run, ApplyPhase phase);

// Puts the folder's state on disk, then removes the journal. Nothing when no
// journal was written. Throws RunError; the journal then stays.
void closeApplyJournal(RunState& run);

// Puts every entry back as it was before the apply, then closes the journal.
// Throws RunError when a file cannot be put back (the journal stays).
void undoApplyAndCloseJournal(RunState& run);

}  // namespace updater
