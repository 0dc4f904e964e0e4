/*
 * Carries one download from request to end, in a fixed order of calls.
 */
#include "fetch_step.h"

#include "release_layout.h"
#include "run_state.h"

namespace updater {

void fetchReleaseFile(RunState& run, const std::string& nameInRelease, const std::string& localFile,
                      std::int64_t maxBytes)
{
    run.io.wait.clearDone();
    // Zero is a real cap; only a negative value sets none.
    if (maxBytes >= 0)
        run.io.transfer.setDownloadLimit(maxBytes);
    run.io.transfer.download(releasePath(nameInRelease), localFile);
    run.io.wait.waitForTransfer();
}

}  // namespace updater
