#include "apply_undo.h"

namespace updater {

int undoApply(const FileFacts& files, FileActions& actions, const std::vector<JournalEntry>& entries)
{
    int moved = 0;
    for (const JournalEntry& entry : entries) {
        // The new version has left the staging folder only by being moved in.
        if (!files.exists(entry.staged) && files.exists(entry.current)) {
            actions.moveNoReplace(entry.current, entry.staged);
            ++moved;
        }
        // A current version is deleted only once it is kept in the backup
        // folder, so a missing one is there.
        if (entry.hadCurrentFile && !files.exists(entry.current)) {
            actions.moveNoReplace(entry.backup, entry.current);
            ++moved;
        }
    }
    return moved;
}

}  // namespace updater
