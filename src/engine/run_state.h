#pragma once

#include <optional>
#include <string>
#include <vector>

#include "apply_journal.h"
#include "error_regimes.h"
#include "release_check.h"
#include "run_paths.h"
#include "run_services.h"
#include "update_entry.h"
#include "version_pair.h"

namespace updater {

// The state the phases of one run share; it lives only while the run does.
struct RunState {
    RunState(const RunServices& services, std::string programFolder)
        : io(services), paths(std::move(programFolder)), regimes(services.window, services.cause) {}

    RunServices io;
    RunPaths paths;
    ErrorRegimes regimes;
    VersionPair clientVersion;
    std::vector<UpdateEntry> entries;    // one per selected file, in manifest order
    std::optional<VerifiedRelease> release;  // the signed statement, when keys are configured
    ApplyJournal journal;                // what the apply changes, once it has begun
    bool journalWritten = false;

    // Reports a detected failure in an error box with the application's
    // title, closes the window and ends the run.
    [[noreturn]] void refuse(const std::string& text);
};

}  // namespace updater
