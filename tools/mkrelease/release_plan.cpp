#include "release_plan.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "file_times.h"
#include "name_clash.h"
#include "pe_version.h"
#include "publish_error.h"
#include "release_checksum.h"
#include "run_error.h"
#include "source_scan.h"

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

// Whether an archive records `moment` exactly: the DOS time counts from 1980
// in local time, the extended timestamp holds 32 signed bits.
bool zipCanRecord(std::time_t moment)
{
    std::tm parts{};
    if (::localtime_r(&moment, &parts) == nullptr)
        return false;
    return parts.tm_year + 1900 >= kFirstDosYear && moment <= std::numeric_limits<std::int32_t>::max();
}

// Reads what the manifest and the archive say about one file; the problem, if
// any, goes to `problems`.
void readFacts(ReleaseEntry& entry, std::vector<std::string>& problems)
{
    const std::string who = printableName(entry.path);
    const std::string path = entry.location.string();
    try {
        struct stat facts {};
        if (::lstat(path.c_str(), &facts) != 0)
            throw fileError(errno, path);
        if (!S_ISREG(facts.st_mode)) {
            problems.push_back(who + " is no longer a regular file");
            return;
        }
        entry.permissions = facts.st_mode & 07777;
        entry.modified = facts.st_mtime;
        entry.versionText = fileVersionText(path);
        entry.timeStamp = localModificationTime(path);
        entry.checksum = releaseChecksum(path);
        if (!zipCanRecord(entry.modified))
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
