/*
 * Builds the journal from the run's entries, rewrites it as the phase changes and removes it at
 * the end, with `journalWritten` telling whether there is one to close.
 */
#include "apply_record.h"

#include "apply_undo.h"

namespace updater {

void writeApplyJournal(RunState& run, ApplyPhase phase)
{
    if (run.entries.empty())
        return;
    // Filled once; later calls change only the phase.
    if (run.journal.entries.empty()) {
        for (const UpdateEntry& entry : run.entries)
            run.journal.entries.push_back({entry.currentPath, entry.stagedPath, entry.backupPath, entry.hadCurrentFile});
    }
    run.journal.phase = phase;
    run.io.durable.write(run.paths.journal, formatJournal(run.journal, run.paths.program));
    run.journalWritten = true;
}

void closeApplyJournal(RunState& run)
{
    if (!run.journalWritten)
        return;
    // Flushed first: otherwise a power cut could lose renames after the journal is gone.
    run.io.durable.flushFileSystem(run.paths.program);
    run.io.durable.remove(run.paths.journal);
    run.journalWritten = false;
}

void undoApplyAndCloseJournal(RunState& run)
{
    undoApply(run.io.files, run.io.actions, run.journal.entries);
    closeApplyJournal(run);
}

}  // namespace updater
