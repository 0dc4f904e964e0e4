#pragma once

#include <filesystem>
#include <ostream>

#include "release_signing.h"

namespace updater {

// Publishes every regular file below `source` for the update server:
// `out`/qv_1/info.dat and one archive per file below qv_1, named by the file's
// path in lower case plus ".zip" ("qv_1/data/x.dat.zip"). With `signing`, also
// the signed release statement qv_1/info.sig, listing info.dat and every
// archive with its size and SHA-256. Everything is checked before anything is
// written (planRelease, the output folder's obstacles, a statement that would
// not fit, a sequence below the one already published there); then the
// archives are written, then info.sig, and info.dat last, so a client never
// reads a manifest whose archives or statement are missing. Archives of files
// no longer in the release are left where they are. Nothing is written
// outside `out`. Progress ("n/N name") and warnings go to `log`.
// Throws UsageError when `source` is no folder or the two folders overlap,
// PublishError when the release is refused or cannot be written.
void publishRelease(const std::filesystem::path& source, const std::filesystem::path& out, std::ostream& log,
                    const ReleaseSigning* signing = nullptr);

}  // namespace updater
