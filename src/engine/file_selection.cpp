#include "cp1250.h"
#include "manifest_line.h"
#include "manifest_reader.h"
#include "phases.h"
#include "release_layout.h"
#include "run_error.h"
#include "text_case.h"

namespace updater {
namespace {

constexpr const char* kClientName = "KLIENT.EXE";

// Lets the reading go on, or refuses an update that would change the client
// program's major version (or whose version text is inconsistent).
void applyClientVersionGate(RunState& run, ManifestReader& manifest, const ManifestLine& line)
{
    const VersionPair offered = readVersionPair(line.versionText);
    if (offered.dotsFound == 0)
        return;
    if (offered.dotsFound == 1) {
        manifest.close();
        run.refuse("Aktualizacja niemożliwa: niespójne dane otrzymane");
    }
    if (offered.major == run.clientVersion.major)
        return;
    manifest.close();
    run.refuse("Aktualizacja niemożliwa, zbyt duża zmiana wersji programu.\r\nAktualizacja do wersji "
               + std::to_string(offered.major) + "." + std::to_string(offered.minor) + ".0"
               + " możliwa tylko programem instalacyjnym");
}

// Adds the file of `line` to the run's entries, with why it was selected.
// One more than kMaxUpdateEntries is a run-time error (IndexOutOfRange).
void addEntry(RunState& run, const ManifestLine& line, bool missing, const std::string& localVersion,
              const std::string& newVersion)
{
    if (run.entries.size() >= kMaxUpdateEntries)
        throw RunError(ErrorNumber::IndexOutOfRange,
                       "więcej niż " + std::to_string(kMaxUpdateEntries) + " plików do aktualizacji");
    UpdateEntry& entry = run.entries.emplace_back();
    entry.name = line.name;
    entry.archiveInRelease = archivePathInRelease(line.name);
    entry.checksum = line.checksum;
    entry.missing = missing;
    entry.localVersion = localVersion;
    entry.newVersion = newVersion;
}

}  // namespace

void selectFiles(RunState& run)
{
    auto& files = run.io.files;
    run.io.window.setProgressLine("Analiza wersji");
    ManifestReader manifest(files.openForReading(run.paths.manifest));

    while (!manifest.atEndOfLine()) {
        const std::string text = toUpper(decodeCp1250(manifest.readLine()));
        const auto line = readManifestLine(text);
        if (!line)
            continue;

        // The version field alone, for the reports; the selection compares
        // the whole key.
        const std::string newVersion = line->versionText.substr(0, line->versionText.find('|'));
        const std::string local = RunPaths::join(run.paths.program, line->name);
        if (!files.exists(local)) {
            addEntry(run, *line, true, "", newVersion);
            run.io.log.note("Wybrany plik " + line->name + ": brak pliku lokalnego, nowa wersja \"" + newVersion + "\"");
            continue;
        }
        const std::string localVersion = files.versionText(local);
        const std::string key = localKey(line->name, localVersion, files.modificationTime(local));
        if (key != line->lineKey) {
            addEntry(run, *line, false, localVersion, newVersion);
            run.io.log.note("Wybrany plik " + line->name + ": wersja lokalna \"" + localVersion + "\", nowa wersja \""
                            + newVersion + "\"");
        }

        if (line->name == kClientName)
            applyClientVersionGate(run, manifest, *line);
    }
    manifest.close();
}

}  // namespace updater
