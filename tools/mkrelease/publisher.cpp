#include "publisher.h"

#include <system_error>

#include "archive_writer.h"
#include "manifest_text.h"
#include "name_clash.h"
#include "output_folder.h"
#include "publish_error.h"
#include "release_plan.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

const std::string kReleaseFolder = "qv_1";

// Whether `inner` lies in `outer` or is `outer` itself; both canonical.
bool liesIn(const fs::path& inner, const fs::path& outer)
{
    const fs::path relative = inner.lexically_relative(outer);
    return !relative.empty() && *relative.begin() != "..";
}

// The source folder, canonical; refuses an output folder that overlaps it,
// since the release would then publish itself.
fs::path checkedSource(const fs::path& source, const fs::path& out)
{
    std::error_code error;
    const fs::path realSource = fs::canonical(source, error);
    if (error || !fs::is_directory(realSource))
        throw UsageError("the source folder " + source.string() + " is not a folder that can be read" +
                         (error ? ": " + error.message() : ""));
    const fs::path realOut = fs::weakly_canonical(out, error);
    if (error)
        throw UsageError("the output folder " + out.string() + " cannot be examined: " + error.message());
    if (fs::exists(realOut, error) && !fs::is_directory(realOut, error))
        throw UsageError("the output folder " + out.string() + " is not a folder");
    if (liesIn(realOut, realSource) || liesIn(realSource, realOut))
        throw UsageError("the output folder " + out.string() + " and the source folder " + source.string() +
                         " must not lie one inside the other");
    return realSource;
}

std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

}  // namespace

void publishRelease(const fs::path& source, const fs::path& out, std::ostream& log)
{
    const fs::path realSource = checkedSource(source, out);
    const std::vector<ReleaseEntry> entries = planRelease(realSource);
    const std::string manifest = manifestBytes(entries);

    std::vector<std::string> outputs{kReleaseFolder + "/" + kManifestFileName};
    for (const auto& entry : entries)
        outputs.push_back(kReleaseFolder + "/" + entry.archive);
    if (auto obstacles = outputObstacles(out, outputs); !obstacles.empty())
        throw PublishError(joinedLines(obstacles));

    if (entries.empty())
        log << "mkrelease: warning: " << source.string() << " holds no files; the release is empty\n";
    if (entries.size() > kSelectionCapacity)
        log << "mkrelease: warning: the release lists " << entries.size() << " files; a client that lacks more than "
            << kSelectionCapacity << " of them cannot take the update\n";

    OutputFolder folder(out);
    const std::size_t total = entries.size();
    for (std::size_t i = 0; i < total; ++i) {
        const ReleaseEntry& entry = entries[i];
        log << i + 1 << "/" << total << " " << entry.name << "\n" << std::flush;
        const std::string archive = kReleaseFolder + "/" + entry.archive;
        try {
            writeArchive(folder.pinnedPath(archive),
                         {entry.location.string(), entry.member, entry.permissions, entry.modified});
        } catch (const PublishError& error) {
            throw PublishError("cannot write " + archive + " for " + printableName(entry.path) + ": " + error.what());
        }
    }
    folder.writeFile(kReleaseFolder + "/" + kManifestFileName, manifest);
}

}  // namespace updater
