#include "phases.h"

namespace updater {
namespace {

// A presence test that fails counts as finding the file.
bool presentOrUnknown(RunState& run, const std::string& path)
{
    bool present = true;
    run.regimes.ignoreErrors([&] { present = run.io.files.exists(path); });
    return present;
}

}  // namespace

void backUpCurrentFiles(RunState& run)
{
    auto& window = run.io.window;
    auto& actions = run.io.actions;
    for (int i = 0; i < run.selection.count(); ++i) {
        const std::string& name = run.selection[i].name;
        EntryProgress& entry = run.entries[static_cast<std::size_t>(i)];
        run.regimes.ignoreErrors([&] { window.setProgressLine("Backup pliku " + name); });

        // The current file is deleted only once its copy is safe in the backup
        // folder; a Retry at the prompt tries the copy and the delete again.
        const auto copyAndDelete = [&] {
            if (!entry.backedUp)
                entry.backedUp = run.regimes.ignoreErrors([&] { actions.keepReplacing(entry.currentPath, entry.backupPath); });
            if (entry.backedUp)
                run.regimes.ignoreErrors([&] { actions.deleteMatching(entry.currentPath); });
        };
        copyAndDelete();

        while (presentOrUnknown(run, entry.currentPath)) {
            const BoxAnswer answer = window.showBox(
                BoxKind::RetryCancel, "Uwaga: brak dostępu do pliku " + RunPaths::join(run.paths.program, name), kAppTitle);
            if (answer != BoxAnswer::Retry) {
                window.showBox(BoxKind::Error, "Aktualizacja nieudana", kAppTitle);
                window.closeWindow();
                throw RunEnd{RunOutcome::Refused};
            }
            copyAndDelete();
        }
    }
}

void installNewFiles(RunState& run)
{
    run.io.window.setProgressLine("Aktualizacja");
    for (EntryProgress& entry : run.entries) {
        run.io.actions.moveNoReplace(entry.stagedPath, entry.currentPath);
        entry.installed = true;
    }
    run.io.window.setProgressLine("Kasowanie zbędnych plików...");
}

void rollBack(RunState& run)
{
    // Every entry gets back the state it had before the run: a new file that
    // was installed returns to the staging folder, a backed-up previous
    // version returns to its place. A move that fails ends the rollback.
    for (EntryProgress& entry : run.entries) {
        if (entry.installed) {
            run.io.actions.moveNoReplace(entry.currentPath, entry.stagedPath);
            entry.installed = false;
        }
        if (entry.backedUp) {
            run.io.actions.moveNoReplace(entry.backupPath, entry.currentPath);
            entry.backedUp = false;
        }
    }
    run.io.window.showBox(BoxKind::Error, "Aktualizacja nieudana", kAppTitle);
    throw RunEnd{RunOutcome::RolledBack};
}

void cleanUpAndComplete(RunState& run)
{
    auto& io = run.io;
    const auto ignore = [&](const std::function<void()>& step) { run.regimes.ignoreErrors(step); };

    for (const std::string& folder : {run.paths.scratch, run.paths.staging}) {
        const std::string pattern = RunPaths::allFiles(folder);
        if (presentOrUnknown(run, pattern))
            ignore([&] { io.actions.deleteMatching(pattern); });
    }
    // The archive of a name in a sub-folder lies in that sub-folder of the
    // staging folder, where the pattern above does not reach.
    for (int i = 0; i < run.selection.count(); ++i) {
        const std::string& name = run.selection[i].name;
        if (name.find_first_of("\\/") != std::string::npos)
            ignore([&] { io.actions.deleteMatching(RunPaths::join(run.paths.staging, name + ".zip")); });
    }
    ignore([&] { io.window.showBox(BoxKind::Information, "Aktualizacja zakończona", kAppTitle); });

    const std::string notes = RunPaths::join(run.paths.program, "wersje.txt");
    if (presentOrUnknown(run, notes)) {
        ignore([&] { io.notes.show(io.files.resolve(notes)); });
        ignore([&] { io.window.processEvents(); });
    }
    ignore([&] { io.window.closeWindow(); });
}

}  // namespace updater
