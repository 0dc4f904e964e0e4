#include "apply_record.h"
#include "phases.h"
#include "run_error.h"

namespace updater {
namespace {

// A presence test that fails counts as finding the file. The path is the
// file's own spelling: another spelling of its name, in a folder that tells
// case apart, is another file, not this one still there.
bool presentOrUnknown(RunState& run, const std::string& path)
{
    bool present = true;
    run.regimes.ignoreErrors([&] { present = run.io.files.existsAsSpelt(path); });
    return present;
}

// The window went away at the access prompt: what was deleted goes back as
// far as it can; whatever cannot is left to the journal and the next start.
void putBackAsTheWindowGoes(RunState& run)
{
    try {
        undoApplyAndCloseJournal(run);
    } catch (const RunError&) {
    }
}

}  // namespace

void beginApply(RunState& run)
{
    writeApplyJournal(run, ApplyPhase::Backup);
}

void backUpCurrentFiles(RunState& run)
{
    auto& window = run.io.window;
    auto& actions = run.io.actions;
    for (UpdateEntry& entry : run.entries) {
        const std::string& name = entry.name;
        run.regimes.ignoreErrors([&] { window.setProgressLine("Backup pliku " + name); });

        // The current file is deleted only once it is safe in the backup
        // folder; a Retry at the prompt tries the copy and the delete again.
        const auto copyAndDelete = [&] {
            if (!entry.backedUp) {
                entry.backedUp = run.regimes.ignoreErrors([&] { actions.keepReplacing(entry.currentPath, entry.backupPath); });
                if (entry.backedUp)
                    run.io.log.note("Kopia zapasowa: " + entry.backupPath);
            }
            if (entry.backedUp && run.regimes.ignoreErrors([&] { actions.deleteFile(entry.currentPath); }))
                run.io.log.note("Usunięto: " + entry.currentPath);
        };
        copyAndDelete();

        while (presentOrUnknown(run, entry.currentPath)) {
            BoxAnswer answer = BoxAnswer::Cancel;
            try {
                answer = window.showBox(BoxKind::RetryCancel,
                                        "Uwaga: brak dostępu do pliku " + shownPath(RunPaths::join(run.paths.program, name)),
                                        kAppTitle, run.io.cause.first());
            } catch (const WindowGone&) {
                putBackAsTheWindowGoes(run);
                throw;
            }
            if (answer != BoxAnswer::Retry) {
                // Giving up must not leave the program without the files
                // already deleted: they go back before the report. A failure
                // to put one back reaches the OK action's handler.
                undoApplyAndCloseJournal(run);
                run.io.log.note("Przerwano na pytanie o dostęp; usunięte pliki wróciły na miejsce");
                window.showBox(BoxKind::Error, "Aktualizacja nieudana", kAppTitle, run.io.cause.first());
                window.closeWindow();
                throw RunEnd{RunOutcome::Refused};
            }
            copyAndDelete();
        }
    }
}

}  // namespace updater
