#pragma once

#include <vector>

#include "apply_journal.h"
#include "file_actions.h"
#include "file_facts.h"

namespace updater {

// Puts every entry back as it was before the apply began, in list order: a
// new version already in the program folder goes back to the staging folder
// (a file new in the release thus leaves the program folder), and a current
// version that was deleted comes back from the backup folder. What each entry
// needs is read from the disk (each step of an apply is one rename), so the
// same call finishes an undo that was itself cut short. Returns how many
// files it moved. Throws RunError when a file cannot be moved back; the
// entries after it are left as they are.
int undoApply(const FileFacts& files, FileActions& actions, const std::vector<JournalEntry>& entries);

}  // namespace updater
