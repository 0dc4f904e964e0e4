#include "fetch_step.h"
#include "name_rules.h"
#include "phases.h"
#include "release_check.h"
#include "release_layout.h"
#include "run_error.h"
#include "text_case.h"

namespace updater {
namespace {

// A name in a sub-folder ("DATA\X.DAT") needs that folder in the staging
// folder before its archive can be stored there. Folders that exist already
// make makeFolder fail, which is expected.
void makeStagingFoldersFor(RunState& run, const std::string& name)
{
    std::string folder = run.paths.staging;
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!isSeparator(name[i]))
            continue;
        folder = RunPaths::join(folder, name.substr(start, i - start));
        run.regimes.ignoreErrors([&] { run.io.actions.makeFolder(run.io.files.resolve(folder)); });
        start = i + 1;
    }
}

void cancelAndStopTicks(RunState& run)
{
    run.io.transfer.cancel();
    run.io.wait.setTimerInterval(0);
}

// The window's view of the downloads ends with them, however they end.
class ProgressShown {
public:
    explicit ProgressShown(TransferProgress& progress) : progress_(progress) {}
    ~ProgressShown() { progress_.downloadsEnded(); }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

private:
    TransferProgress& progress_;
};

}  // namespace

void stopTransfers(RunState& run)
{
    cancelAndStopTicks(run);
    run.io.wait.setTimerEnabled(false);
}

namespace {

// Every selected archive may continue from what an earlier attempt kept;
// signed ones only as the statement names them.
void keepPartsOfSelection(RunState& run)
{
    std::vector<ResumableFile> files;
    for (const UpdateEntry& entry : run.entries) {
        ResumableFile file{releasePath(entry.archiveInRelease), -1, ""};
        if (run.release) {
            const auto& stated = run.release->statement().files;
            if (const auto found = stated.find(entry.archiveInRelease); found != stated.end()) {
                file.statedSize = static_cast<std::int64_t>(found->second.size);
                file.statedSha256 = toHex(found->second.sha256);
            }
        }
        files.push_back(std::move(file));
    }
    run.io.transfer.keepPartsIn(run.io.files.resolve(run.paths.parts), files);
}

}  // namespace

void downloadArchives(RunState& run)
{
    const ProgressShown shown(run.io.progress);
    keepPartsOfSelection(run);
    for (std::size_t i = 0; i < run.entries.size(); ++i) {
        UpdateEntry& entry = run.entries[i];
        const std::string& name = entry.name;
        run.io.window.setProgressLine("Pobieram plik " + name);
        run.io.progress.fileStarted(name, static_cast<int>(i + 1), static_cast<int>(run.entries.size()));
        makeStagingFoldersFor(run, name);
        // A signed release names every archive with its size: one it does
        // not list is not even fetched, and none may grow past its size.
        std::int64_t limit = -1;
        if (run.release)
            limit = static_cast<std::int64_t>(statedSize(*run.release, entry.archiveInRelease));

        // The archive is fetched and stored under its name in lower case;
        // a folder of the staging folder keeps its own spelling.
        entry.archivePath = run.io.files.resolve(RunPaths::join(run.paths.staging, entry.archiveInRelease));
        // The emptying of the staging folder does not reach its sub-folders:
        // an archive an earlier run left there must not pass for this one.
        if (run.io.files.exists(entry.archivePath))
            run.io.actions.deleteFile(entry.archivePath);
        fetchReleaseFile(run, entry.archiveInRelease, entry.archivePath, limit);

        if (!run.io.files.exists(entry.archivePath)) {
            cancelAndStopTicks(run);  // a failed download leaves the timer enabled
            if (run.release && run.io.transfer.endedOverLimit())
                throw downloadTooLarge(entry.archiveInRelease, static_cast<std::uint64_t>(limit));
            run.refuse("Błąd pobrania pliku " + name);
        }
        // Every archive is checked as it arrives, so that nothing in the
        // program folder changes for a release that is not the one signed.
        checkSignedArchive(run, entry);
    }
    stopTransfers(run);
}

}  // namespace updater
