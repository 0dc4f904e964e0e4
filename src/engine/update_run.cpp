#include "update_run.h"

#include "phases.h"

namespace updater {

UpdateRun::UpdateRun(const RunServices& services, std::string programFolder)
    : services_(services), programFolder_(std::move(programFolder))
{
}

RunOutcome UpdateRun::run()
{
    RunState state(services_, programFolder_);
    ErrorRegimes& regime = state.regimes;
    RunPaths& paths = state.paths;
    try {
        regime.stopOnError([&] { checkClientProgram(state); });

        regime.ignoreErrors([&] { services_.actions.makeFolder(paths.staging); });
        regime.ignoreErrors([&] { services_.actions.makeFolder(paths.backup); });

        regime.stopOnError([&] {
            emptyStagingAndFetchManifest(state);
            selectFiles(state);
            downloadArchives(state);
            unpackAndVerify(state);
            services_.window.setProgressLine("Backup bieżącej wersji ...");
            beginApply(state);
        });

        backUpCurrentFiles(state);  // each step under IgnoreErrors

        regime.restoreOnError([&] { installNewFiles(state); },
                              [&] { rollBack(state); });

        cleanUpAndComplete(state);  // each step under IgnoreErrors
        return RunOutcome::Completed;
    } catch (const RunEnd& end) {
        return end.outcome;
    }
}

}  // namespace updater
