#pragma once

#include <string>

#include "durable_files.h"
#include "file_actions.h"
#include "file_facts.h"

namespace updater {

// What the start-up found of an apply that did not end.
struct RecoveryReport {
    bool journalFound = false;
    int filesMoved = 0;  // files put back where they were before that apply
};

// Run at start-up, under the folder lock, before anything else touches the
// program folder: when the journal of an interrupted apply lies at
// `journalPath`, undoes that apply (undoApply), puts the result on disk and
// removes the journal. Throws RunError when the journal cannot be read or a
// file cannot be put back; the journal then stays, so the next start tries
// again.
RecoveryReport recoverInterruptedApply(const FileFacts& files, FileActions& actions, DurableFiles& durable,
                                       const std::string& programFolder, const std::string& journalPath);

// The line that tells the user what the recovery did.
std::string recoveryText(const RecoveryReport& report);

}  // namespace updater
