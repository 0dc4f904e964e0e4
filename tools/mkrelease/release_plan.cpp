#include "release_plan.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "file_times.h"
#include "name_clash.h"
#include "pe_version.h"
#include "publish_error.h"
#include "release_checksum.h"
#include "run_error.h"
#include "source_scan.h"
#include "utf8_paths.h"

namespace updater {
namespace {

constexpr int kFirstDosYear = 1980;

std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}

// Whether an archive records a file modified at `moment`, whose local time
// stamp is `timeStamp` ("yyyy-MM-dd hh:mm:ss"), exactly: the DOS time counts
// from 1980 in local time, the extended timestamp holds 32 signed bits.
bool zipCanRecord(std::time_t moment, const std::string& timeStamp)
{
    const long long year = std::strtoll(timeStamp.c_str(), nullptr, 10);
    return year >= kFirstDosYear && moment <= std::numeric_limits<std::int32_t>::max();
}

// Reads what the manifest and the archive say about one file; the problem, if
// any, goes to `problems`.
void readFacts(ReleaseEntry& entry, std::vector<std::string>& problems)
{
    const std::string who = printableName(entry.path);
    const std::string path = pathToUtf8(entry.location);
    try {
        const SourceFileFacts facts = sourceFileFacts(path);
        if (!facts.regular) {
            problems.push_back(who + " is no longer a regular file");
            return;
        }
        entry.permissions = facts.permissions;
        entry.modified = facts.modified;
        entry.versionText = fileVersionText(path);
        entry.timeStamp = localModificationTime(path);
        entry.checksum = releaseChecksum(path);
        if (!zipCanRecord(entry.modified, entry.timeStamp))
            problems.push_back(who + " was last modified at " + entry.timeStamp +
                               ", which a zip archive cannot record (1980 to 2038)");
    } catch (const RunError& error) {
        problems.push_back(who + " cannot be read: " + error.description());
    }
}

}  // namespace

std::vector<ReleaseEntry> planRelease(const std::filesystem::path& sourceRoot)
{
    SourceScan scan = scanSource(sourceRoot);
    // Messages in a fixed order, whatever order the file system lists in.
    std::sort(scan.problems.begin(), scan.problems.end());
    std::sort(scan.files.begin(), scan.files.end(), [](const SourceFile& a, const SourceFile& b) {
        return manifestName(a.path) < manifestName(b.path);
    });
    std::vector<std::string> problems = std::move(scan.problems);

    std::vector<ReleaseEntry> entries;
    for (auto& file : scan.files) {
        if (auto reason = nameRefusal(file.path)) {
            problems.push_back(printableName(file.path) + " " + *reason);
            continue;
        }
        ReleaseEntry entry;
        entry.name = manifestName(file.path);
        entry.member = memberName(file.path);
        entry.archive = archivePath(file.path);
        entry.path = std::move(file.path);
        entry.location = std::move(file.location);
        entries.push_back(std::move(entry));
    }

    std::vector<RelativePath> paths;
    for (const auto& entry : entries)
        paths.push_back(entry.path);
    for (auto& clash : nameClashes(paths))
        problems.push_back(std::move(clash));

    // Reading every file is the slow part: only for a release whose names pass.
    if (problems.empty()) {
        for (auto& entry : entries)
            readFacts(entry, problems);
    }
    if (!problems.empty())
        throw PublishError(joinedLines(problems));
    return entries;
}

}  // namespace updater
