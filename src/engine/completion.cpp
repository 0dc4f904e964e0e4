#include "apply_record.h"
#include "installed_release.h"
#include "phases.h"

namespace updater {

void cleanUpAndComplete(RunState& run)
{
    auto& io = run.io;
    const auto ignore = [&](const std::function<void()>& step) { run.regimes.ignoreErrors(step); };

    for (const std::string& folder : {run.paths.scratch, run.paths.staging}) {
        bool anyFile = true;  // a test that fails lets the delete run
        ignore([&] { anyFile = io.files.hasAnyFile(folder); });
        if (anyFile)
            ignore([&] { io.actions.deleteAllFiles(folder); });
    }
    // The archive of a name in a sub-folder lies in that sub-folder of the
    // staging folder, where the delete above does not reach.
    for (const UpdateEntry& entry : run.entries) {
        if (entry.name.find_first_of("\\/") != std::string::npos && !entry.archivePath.empty())
            ignore([&] { io.actions.deleteFile(entry.archivePath); });
    }

    // Nothing is reported done before it is on disk: the installation is
    // flushed, and only then does the journal go. (The archives are deleted
    // before the flush: an archive whose data has not gone to disk yet never
    // goes, and freeing blocks already written costs far more.) A disk that
    // refuses is a run-time error; the journal stays and the next start puts
    // the previous version back.
    run.regimes.stopOnError([&] { closeApplyJournal(run); });
    // The release now installed is the one an older signed release must not
    // replace. A record that cannot be written weakens only that check.
    if (run.release) {
        const bool recorded = run.regimes.ignoreErrors(
            [&] { InstalledReleaseRecord(run.io.durable, run.paths.program).recordInstalled(run.release->sequence()); });
        if (!recorded)
            io.log.note("Nie zapisano numeru zainstalowanego wydania");
    }

    ignore([&] { io.window.showBox(BoxKind::Information, "Aktualizacja zakończona", kAppTitle, ""); });

    const std::string notes = RunPaths::join(run.paths.program, "wersje.txt");
    bool notesPresent = true;
    ignore([&] { notesPresent = io.files.exists(notes); });
    if (notesPresent) {
        ignore([&] { io.notes.show(io.files.resolve(notes)); });
        ignore([&] { io.window.processEvents(); });
    }
    ignore([&] { io.window.closeWindow(); });
}

}  // namespace updater
