#pragma once

#include <cstdint>
#include <string>

namespace updater {

struct RunState;

// Fetches one file of the release folder ("info.dat", "dane/nowy.dat.zip")
// into `localFile` (as it stands on disk, its folder existing) and returns
// once the transfer has ended, well or not: TransferDone cleared, the request
// sent, the wait. This is the run's only way to fetch, so no step of it can
// be left out. `maxBytes` caps what the download may store (-1: no cap).
// Whether the file arrived is the caller's to test. Throws as
// TransferControl::download and TransferWait::waitForTransfer do.
void fetchReleaseFile(RunState& run, const std::string& nameInRelease, const std::string& localFile,
                      std::int64_t maxBytes = -1);

}  // namespace updater
