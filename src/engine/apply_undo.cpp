#include "apply_undo.h"

namespace updater {

int undoApply(const FileFacts& files, FileActions& actions, const std::vector<JournalEntry>& entries)
{
    int moved = 0;
    // The staged and current paths are the files' own spellings: in a folder
    // that tells case apart, another spelling of a name is another file,
    // which is neither taken for them nor in their way.
    for (const JournalEntry& entry : entries) {
        // The new version has left the staging folder only by being moved in.
        if (!files.existsAsSpelt(entry.staged) && files.existsAsSpelt(entry.current)) {
            actions.moveNoReplaceAsSpelt(entry.current, entry.staged);
            ++moved;
        }
        // A current version is deleted only once it is kept in the backup
        // folder, so a missing one is there.
        if (entry.hadCurrentFile && !files.existsAsSpelt(entry.current)) {
            actions.moveNoReplaceAsSpelt(entry.backup, entry.current);
            ++moved;
        }
    }
    return moved;
}

}  // namespace updater
