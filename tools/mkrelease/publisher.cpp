/*
 * Publishes a release in a fixed order. The folders are checked, the plan and the manifest are
 * built in memory, and obstacles and signing conditions are tested before anything is written.
 * Then come the archives, the statement when signing, and the manifest last, so a failure before
 * that leaves the old manifest in place. Fingerprints taken as the archives are written feed the
 * statement, which therefore cannot be made earlier.
 */
#include "publisher.h"

#include <system_error>

#include "archive_writer.h"
#include "manifest_text.h"
#include "name_clash.h"
#include "output_folder.h"
#include "publish_error.h"
#include "release_layout.h"
#include "real_path.h"
#include "release_plan.h"
#include "release_statement.h"
#include "run_error.h"
#include "sha256.h"
#include "utf8_paths.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

// Whether `inner` lies in `outer` or is `outer` itself; both canonical.
bool liesIn(const fs::path& inner, const fs::path& outer)
{
    // For outer /a/b, the inner /a/b/c gives "c", /a/x gives "../x", and /a/b itself gives ".",
    // which counts as inside. Whole components are compared, so /a/bc gives "../bc" and is not
    // taken for part of /a/b. An empty result means that no relative path exists.
    const fs::path relative = inner.lexically_relative(outer);
    return !relative.empty() && *relative.begin() != "..";
}

// The source folder, canonical; refuses an output folder that overlaps it,
// since the release would then publish itself.
fs::path checkedSource(const fs::path& source, const fs::path& out)
{
    std::error_code error;
    // Links are resolved first, since an overlap may be visible only in the real paths.
    const fs::path realSource = realPath(source, error);
    if (error || !fs::is_directory(realSource))
        throw UsageError("the source folder " + pathInMessages(source) + " is not a folder that can be read" +
                         (error ? ": " + error.message() : ""));
    // The output folder may not exist yet, so realPath would fail here.
    const fs::path realOut = realPathOfNew(out, error);
    if (error)
        throw UsageError("the output folder " + pathInMessages(out) + " cannot be examined: " + error.message());
    if (fs::exists(realOut, error) && !fs::is_directory(realOut, error))
        throw UsageError("the output folder " + pathInMessages(out) + " is not a folder");
    // Tested both ways, as either folder may be the outer one.
    if (liesIn(realOut, realSource) || liesIn(realSource, realOut))
        throw UsageError("the output folder " + pathInMessages(out) + " and the source folder " +
                         pathInMessages(source) + " must not lie one inside the other");
    return realSource;
}

std::string joinedLines(const std::vector<std::string>& lines)
{
    // The line break goes between lines only: "a" and "b" become two lines with no break at the
    // end.
    std::string text;
    for (const auto& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

// Refuses a sequence below that of the statement already published in `out`:
// every client that installed that release would refuse this one.
void checkSequenceGoesOn(const fs::path& out, const ReleaseSigning& signing, std::ostream& log)
{
    const fs::path published = out / pathFromUtf8(releasePath(kStatementFileName));
    const auto previous = publishedSequence(published, log);
    // An equal sequence passes, so a release can be published again: with 7 in place, 7 and 8 are
    // accepted and 6 is refused. Without a previous sequence there is nothing to compare.
    if (previous && signing.sequence < *previous)
        throw PublishError("the release sequence " + std::to_string(signing.sequence) + " is lower than " +
                           std::to_string(*previous) + ", that of the release already in " + pathInMessages(published) +
                           "; clients that installed that release would refuse this one (--sequence " +
                           std::to_string(*previous) + " or higher)");
}

}  // namespace

void publishRelease(const fs::path& source, const fs::path& out, std::ostream& log, const ReleaseSigning* signing)
{
    const fs::path realSource = checkedSource(source, out);
    const std::vector<ReleaseEntry> entries = planRelease(realSource);
    const std::string manifest = manifestBytes(entries);

    // outputs holds paths as they lie below the output folder, for outputObstacles; archives holds
    // the names without releasePath, the form that also keys stated.
    std::vector<std::string> outputs{releasePath(kManifestFileName)};
    std::vector<std::string> archives;
    for (const auto& entry : entries) {
        outputs.push_back(releasePath(entry.archive));
        archives.push_back(entry.archive);
    }
    if (signing != nullptr) {
        outputs.push_back(releasePath(kStatementFileName));
        checkStatementFits(archives);
    }
    // Runs before OutputFolder is constructed, because that already creates the folder.
    if (auto obstacles = outputObstacles(out, outputs); !obstacles.empty())
        throw PublishError(joinedLines(obstacles));
    // An unsigned run leaves an old statement where it is and only warns. symlink_status makes
    // even a dangling link of that name count.
    if (signing != nullptr)
        checkSequenceGoesOn(out, *signing, log);
    else if (const fs::path statement = out / pathFromUtf8(releasePath(kStatementFileName));
             fs::exists(fs::symlink_status(statement)))
        log << "mkrelease: warning: " << pathInMessages(statement)
            << " is left from a signed release and will not match this one: clients with a public key will "
               "refuse it. Publish with --key, or remove that file.\n";

    if (entries.empty())
        log << "mkrelease: warning: " << pathInMessages(source) << " holds no files; the release is empty\n";
    // A warning and not a refusal, since the limit concerns what a client lacks, not what the
    // release lists.
    if (entries.size() > kMaxUpdateEntries)
        log << "mkrelease: warning: the release lists " << entries.size() << " files; a client that lacks more than "
            << kMaxUpdateEntries << " of them cannot take the update\n";

    OutputFolder folder(out);
    std::map<std::string, FileFingerprint> stated;
    const std::size_t total = entries.size();
    for (std::size_t i = 0; i < total; ++i) {
        const ReleaseEntry& entry = entries[i];
        // The flush shows the name before work on it starts, so the log tells which entry was at
        // hand when something fails.
        log << i + 1 << "/" << total << " " << entry.name << "\n" << std::flush;
        const std::string archive = releasePath(entry.archive);
        try {
            // The path is good only until the next call on folder, so the archive is both written
            // and fingerprinted within this round.
            const std::string written = folder.pinnedPath(archive);
            writeArchive(written, {pathToUtf8(entry.location), entry.member, entry.permissions, entry.modified});
            // Measured as written, so the statement vouches for these very bytes.
            if (signing != nullptr)
                stated[entry.archive] = fingerprintFile(written);
        } catch (const PublishError& error) {
            // Adds the archive and its source file to a message that may name neither.
            throw PublishError("cannot write " + pathInMessages(pathFromUtf8(archive)) + " for " +
                               printableName(entry.path) + ": " + error.what());
        } catch (const RunError& error) {
            throw PublishError("cannot read back " + pathInMessages(pathFromUtf8(archive)) + ": " +
                               error.description());
        }
    }
    // The statement is in place before info.dat: whoever reads the new
    // manifest finds the statement that covers it.
    if (signing != nullptr) {
        // Taken from the same string that is written below, and needed in stated before
        // signedStatement runs.
        stated[std::string(kManifestFileName)] = FileFingerprint{manifest.size(), sha256Of(manifest)};
        folder.writeFile(releasePath(kStatementFileName), signedStatement(*signing, stated));
    }
    folder.writeFile(releasePath(kManifestFileName), manifest);
}

}  // namespace updater
