/*
 * Makes sure the run starts from a readable client program and a staging folder that holds a
 * freshly fetched manifest and no leftovers. The client's version is stored in the run state for
 * later phases, and a condition that is not met ends in a refusal with a message for the user.
 */
#include "fetch_step.h"
#include "phases.h"
#include "release_layout.h"

namespace updater {
namespace {

constexpr const char* kClientProgram = "klient.exe";

}  // namespace

void checkClientProgram(RunState& run)
{
    const std::string client = RunPaths::join(run.paths.program, kClientProgram);
    if (!run.io.files.exists(client))
        run.refuse("Aktualizacja niemożliwa, program musi być uruchomiony w katalogu roboczym programu uaktualnianego");

    run.clientVersion = readVersionPair(run.io.files.versionText(client));
    const VersionPair& v = run.clientVersion;
    // The version is accepted only with exactly two dots found and with neither number negative.
    if (v.dotsFound != 2 || v.major < 0 || v.minor < 0)
        run.refuse("Aktualizacja niemożliwa, brak możliwości odczytania wersji programu\r\n" + shownPath(client));
}

void emptyStagingAndFetchManifest(RunState& run)
{
    auto& files = run.io.files;
    if (files.hasAnyFile(run.paths.staging))
        run.io.actions.deleteAllFiles(run.paths.staging);

    // The folder is looked at again because a file may have survived the deletion. An old manifest
    // left here would also pass the existence test after the fetch and be taken for the new one.
    if (files.hasAnyFile(run.paths.staging)) {
        // When the manifest itself is what stayed, the message names it; otherwise it names the
        // folder.
        if (files.exists(run.paths.manifest))
            run.refuse("Aktualizacja niemożliwa, brak możliwości zaktualizowania pliku\r\n" + shownPath(run.paths.manifest));
        run.refuse("Aktualizacja niemożliwa, niepusty katalog\r\n" + shownPath(run.paths.staging));
    }

    run.io.window.setProgressLine("Pobieram pliki konfiguracji...");
    fetchReleaseFile(run, std::string(kManifestFileName), files.resolve(run.paths.manifest));

    if (!files.exists(run.paths.manifest))
        run.refuse("Aktualizacja niemożliwa, brak pliku\r\n" + shownPath(run.paths.manifest));
}

}  // namespace updater
