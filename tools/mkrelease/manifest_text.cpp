/*
 * Builds the manifest one entry at a time: a line is joined, encoded, then decoded and parsed
 * again, and it is appended only if it survives that. The first entry that fails ends the whole
 * manifest with an exception.
 */
#include "manifest_text.h"

#include "cp1250.h"
#include "manifest_line.h"
#include "publish_error.h"
#include "run_error.h"
#include "text_case.h"

namespace updater {
namespace {

// Why the updater would not read `bytes` (one encoded line) as the entry's
// line, or "" when it would.
std::string readBackProblem(const std::string& bytes, const ReleaseEntry& entry)
{
    const std::string upperName = toUpper(entry.name);
    std::optional<ManifestLine> line;
    try {
        // The whole line is upper-cased before it is parsed, so line->name is in upper case and
        // has to be compared with upperName, not entry.name.
        line = readManifestLine(toUpper(decodeCp1250(bytes)));
    } catch (const RunError& error) {
        return "the updater cannot read its line: " + error.description();
    }
    if (!line)
        return "the updater would skip its line";
    if (line->name != upperName)
        return "the updater would read its name as \"" + line->name + "\"";
    if (line->lineKey != localKey(upperName, entry.versionText, entry.timeStamp))
        return "its line key would not equal the key of the file itself";
    if (static_cast<long>(line->checksum) != entry.checksum)
        return "the updater would read its checksum as another number";
    return "";
}

}  // namespace

std::string manifestLine(const ReleaseEntry& entry)
{
    // Nothing is escaped here; the read-back in manifestBytes is what tests the joined line.
    return entry.name + "|" + entry.versionText + "|" + entry.timeStamp + "|" + std::to_string(entry.checksum);
}

std::string manifestBytes(const std::vector<ReleaseEntry>& entries)
{
    std::string text;
    for (const auto& entry : entries) {
        const std::optional<std::string> encoded = encodeCp1250(manifestLine(entry));
        std::string problem = encoded ? readBackProblem(*encoded, entry)
                                      : "its line has no Windows-1250 form";
        if (!problem.empty())
            throw PublishError(printableName(entry.path) + ": " + problem);
        // encoded holds a value here: a missing one has set problem and thrown above.
        text += *encoded;
        text += "\r\n";
    }
    return text;
}

}  // namespace updater
