#include "bounded_read.h"
#include "fetch_step.h"
#include "installed_release.h"
#include "phases.h"
#include "release_refusal.h"
#include "release_statement.h"

namespace updater {

void verifyReleaseStatement(RunState& run)
{
    const ReleaseTrust& signing = run.io.trust;
    if (!signing.required())
        return;
    const std::string statementPath = RunPaths::join(run.paths.staging, kStatementFileName);
    // A statement is small: whatever the server sends beyond its bound is
    // not even taken in.
    fetchReleaseFile(run, std::string(kStatementFileName), run.io.files.resolve(statementPath),
                     static_cast<std::int64_t>(kMaxStatementSize));
    if (!run.io.files.exists(statementPath)) {
        if (run.io.transfer.endedOverLimit())
            throw ReleaseRefusal::malformedStatement("plik jest większy niż " +
                                                     std::to_string(kMaxStatementSize / (1024 * 1024)) + " MiB");
        throw ReleaseRefusal::noStatement();
    }

    // One byte more than a statement may hold lets the reader see that it
    // is too large, without taking in whatever else was sent.
    const std::string bytes = readAtMost(*run.io.files.openForReading(statementPath), kMaxStatementSize + 1);
    const InstalledReleaseRecord installed(run.io.durable, run.paths.program);
    run.release = checkReleaseStatement(bytes, signing.keys, signing.verifier, signing.now(),
                                        installed.highestInstalled(),
                                        signing.fingerprints.fingerprint(run.io.files.resolve(run.paths.manifest)));
    run.io.log.note("Podpis wydania sprawdzony: wydanie " + std::to_string(run.release->sequence()));
}

void checkSignedArchive(RunState& run, const UpdateEntry& entry)
{
    if (!run.release)
        return;
    checkDownloadedFile(*run.release, entry.archiveInRelease,
                        run.io.trust.fingerprints.fingerprint(entry.archivePath));
}

}  // namespace updater
