#include "file_checksum.h"
#include "phases.h"

namespace updater {

void unpackAndVerify(RunState& run)
{
    auto& files = run.io.files;
    run.entries.assign(static_cast<std::size_t>(run.selection.count()), EntryProgress{});

    for (int i = 0; i < run.selection.count(); ++i) {
        const SelectedFile& file = run.selection[i];
        EntryProgress& entry = run.entries[static_cast<std::size_t>(i)];
        run.io.window.setProgressLine("Aktualizuję plik " + file.name);

        // An existing file keeps its own name: the copies and the new version
        // are named after it, not after the manifest's upper-case spelling.
        entry.currentPath = files.resolve(RunPaths::join(run.paths.program, file.name));
        entry.hadCurrentFile = files.exists(entry.currentPath);
        // Kept the way backups are: a hard link where the file system allows
        // one, so the copy can never be left empty by a power cut.
        if (entry.hadCurrentFile)
            run.io.actions.keepReplacing(entry.currentPath, underscoreCopyPath(entry.currentPath));

        const UnzipResult unzipped = run.io.unzipper.extract(
            files.resolve(RunPaths::join(run.paths.staging, file.name + ".zip")), run.paths.staging + "/");
        if (!unzipped.extracted()) {
            run.io.cause.note(unzipped.message);
            run.refuse("Błąd rozkompresowania pliku " + file.name);
        }

        entry.stagedPath = files.resolve(RunPaths::join(run.paths.staging, file.name));
        const float checksum = fileChecksum(files, entry.stagedPath);
        if (checksum != file.checksum) {
            run.io.cause.note("Suma kontrolna rozpakowanego pliku " + file.name + " wynosi " +
                              std::to_string(static_cast<long>(checksum)) + ", a manifest podaje " +
                              std::to_string(static_cast<long>(file.checksum)) + ".");
            run.refuse("Zła suma kontrolna otrzymanego pliku " + file.name);
        }

        if (!entry.hadCurrentFile)  // a new file takes the name of its archive member
            entry.currentPath = files.resolve(RunPaths::join(run.paths.program, unzipped.memberName));
        entry.backupPath = RunPaths::join(run.paths.backup, relativeTo(run.paths.program, entry.currentPath));
    }
}

}  // namespace updater
