/*
 * Runs the two steps that come before an update, the lock and then the recovery, and turns a
 * RunError from either into a Refusal with a Polish text. The order matters: undoing an apply
 * while another updater is still at work in the folder would disturb its files.
 */
#include "folder_guard.h"

#include "folder_lock.h"
#include "interrupted_apply.h"
#include "local_durable_files.h"
#include "local_file_system.h"
#include "run_error.h"
#include "run_paths.h"

namespace updater {

FolderGuard::FolderGuard(std::string programFolder) : programFolder_(std::move(programFolder)) {}

// Defined here because the header only declares FolderLock, and unique_ptr needs the whole type to
// delete it.
FolderGuard::~FolderGuard() = default;

std::optional<FolderGuard::Refusal> FolderGuard::secure()
{
    try {
        // Kept in a member, so the lock outlasts this call, even when the recovery below fails.
        lock_ = std::make_unique<FolderLock>(programFolder_);
    } catch (const FolderBusy& busy) {
        return Refusal{"Aktualizacja jest już uruchomiona w tym katalogu.\r\n" + shownPath(programFolder_),
                       std::string("Plik ") + busy.what() + " trzyma inny działający program aktualizujący."};
    } catch (const RunError& error) {
        return Refusal{"Aktualizacja niemożliwa, nie można zablokować katalogu programu\r\n" + shownPath(programFolder_),
                       error.description()};
    }

    try {
        LocalFileSystem files;
        LocalDurableFiles records;
        const RecoveryReport report =
            recoverInterruptedApply(files, files, records, programFolder_, journalPath(programFolder_));
        // Without a journal the line stays unset, and the caller has nothing to report.
        if (report.journalFound)
            recoveryLine_ = recoveryText(report);
    } catch (const RunError& error) {
        return Refusal{"Aktualizacja niemożliwa, nie można przywrócić plików przerwanej aktualizacji\r\n" + shownPath(programFolder_),
                       error.description()};
    }
    return std::nullopt;
}

}  // namespace updater
