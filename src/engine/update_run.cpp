/*
 * Runs the update phases in order over one shared RunState and turns their end into a RunOutcome.
 * Control comes back either normally from runPhases or through RunEnd, which refuse() throws from
 * inside a phase. Errors while fetching and unpacking stop the run, those of the backup are passed
 * over, and one during installation leads to the rollback.
 */
#include "update_run.h"

#include "phases.h"

namespace updater {

UpdateRun::UpdateRun(const RunServices& services, std::string programFolder, Mode mode)
    : services_(services), programFolder_(std::move(programFolder)), mode_(mode)
{
}

RunOutcome UpdateRun::run()
{
    RunState state(services_, programFolder_);
    try {
        const RunOutcome outcome = runPhases(state);
        selection_ = state.entries;
        return outcome;
    } catch (const RunEnd& end) {
        // state ends with this call, so the selection is copied out here too: a refused run still
        // reports what it had selected.
        selection_ = state.entries;
        return end.outcome;
    }
}

RunOutcome UpdateRun::runPhases(RunState& state)
{
    ErrorRegimes& regime = state.regimes;
    RunPaths& paths = state.paths;
    regime.stopOnError([&] { checkClientProgram(state); });

    regime.ignoreErrors([&] { services_.actions.makeFolder(paths.staging); });
    if (mode_ == Mode::CheckOnly) {
        regime.stopOnError([&] {
            emptyStagingAndFetchManifest(state);
            verifyReleaseStatement(state);
            selectFiles(state);
            stopTransfers(state);
        });
        return state.entries.empty() ? RunOutcome::UpToDate : RunOutcome::UpdateWaiting;
    }
    regime.ignoreErrors([&] { services_.actions.makeFolder(paths.backup); });

    regime.stopOnError([&] {
        emptyStagingAndFetchManifest(state);
        verifyReleaseStatement(state);
        selectFiles(state);
        downloadArchives(state);
        unpackAndVerify(state);
        services_.window.setProgressLine("Backup bieżącej wersji ...");
        // Comes last in this regime, so every selected file has been unpacked and its checksum
        // matched before the apply begins.
        beginApply(state);
    });

    backUpCurrentFiles(state);  // each step under IgnoreErrors

    regime.restoreOnError([&] { installNewFiles(state); },
                          [&] { rollBack(state); });

    cleanUpAndComplete(state);  // each step under IgnoreErrors
    return RunOutcome::Completed;
}

}  // namespace updater
