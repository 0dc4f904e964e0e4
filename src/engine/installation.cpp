#include "apply_record.h"
#include "phases.h"
#include "run_error.h"

namespace updater {

void installNewFiles(RunState& run)
{
    run.io.window.setProgressLine("Aktualizacja");
    writeApplyJournal(run, ApplyPhase::Installation);
    for (const UpdateEntry& entry : run.entries) {
        // The file's own spelling, even where another spelling of its name
        // is left in a folder that tells case apart.
        run.io.actions.moveNoReplaceAsSpelt(entry.stagedPath, entry.currentPath);
        run.io.log.note("Zainstalowano: " + entry.currentPath);
    }
    run.io.window.setProgressLine("Kasowanie zbędnych plików...");
}

void rollBack(RunState& run)
{
    // The phase only informs whoever reads the journal; the undo does not
    // depend on it, so a journal that cannot be rewritten stops nothing.
    try {
        writeApplyJournal(run, ApplyPhase::Rollback);
    } catch (const RunError&) {
    }
    // Every entry gets back the state it had before the run: a new file that
    // was installed returns to the staging folder, a backed-up previous
    // version returns to its place. A move that fails ends the rollback and
    // leaves the journal for the next start.
    run.io.log.note("Instalacja nie powiodła się; wycofywanie");
    undoApplyAndCloseJournal(run);
    run.io.log.note("Wycofano: poprzednia wersja wróciła na miejsce");
    run.io.window.showBox(BoxKind::Error, "Aktualizacja nieudana", kAppTitle, run.io.cause.first());
    throw RunEnd{RunOutcome::RolledBack};
}

}  // namespace updater
