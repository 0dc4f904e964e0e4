#include "file_checksum.h"
#include "phases.h"

namespace updater {

void unpackAndVerify(RunState& run)
{
    auto& files = run.io.files;
    for (UpdateEntry& entry : run.entries) {
        run.io.window.setProgressLine("Aktualizuję plik " + entry.name);

        // An existing file keeps its own name: the copies and the new version
        // are named after it, not after the manifest's upper-case spelling.
        entry.currentPath = files.resolve(RunPaths::join(run.paths.program, entry.name));
        entry.hadCurrentFile = files.exists(entry.currentPath);
        // Kept the way backups are: a hard link where the file system allows
        // one, so the copy can never be left empty by a power cut.
        if (entry.hadCurrentFile)
            run.io.actions.keepReplacing(entry.currentPath, underscoreCopyPath(entry.currentPath));

        const UnzipResult unzipped = run.io.unzipper.extract(entry.archivePath, run.paths.staging + "/");
        if (!unzipped.extracted()) {
            run.io.cause.note(unzipped.message);
            run.refuse("Błąd rozkompresowania pliku " + entry.name);
        }

        entry.stagedPath = files.resolve(RunPaths::join(run.paths.staging, entry.name));
        const float checksum = fileChecksum(files, entry.stagedPath);
        if (checksum != entry.checksum) {
            run.io.cause.note("Suma kontrolna rozpakowanego pliku " + entry.name + " wynosi " +
                              std::to_string(static_cast<long>(checksum)) + ", a manifest podaje " +
                              std::to_string(static_cast<long>(entry.checksum)) + ".");
            run.refuse("Zła suma kontrolna otrzymanego pliku " + entry.name);
        }

        if (!entry.hadCurrentFile)  // a new file takes the name of its archive member
            entry.currentPath = files.resolve(RunPaths::join(run.paths.program, unzipped.memberName));
        entry.backupPath = RunPaths::join(run.paths.backup, relativeTo(run.paths.program, entry.currentPath));
    }
}

}  // namespace updater
