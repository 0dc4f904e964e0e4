/*
 * Splits a decoded manifest line at its first and last "|" and builds the matching key for a local
 * file. A file counts as current when localKey, made from its name, version and time, equals the
 * line's lineKey byte for byte, so both must keep the same layout.
 */
#include "manifest_line.h"

#include "leading_number.h"
#include "name_rules.h"
#include "run_error.h"
#include "utf8.h"

namespace updater {
namespace {

// Positions in a line are counted in characters, and a position past 32767
// does not fit the 16-bit counter the format was made with.
constexpr std::size_t kLongestPosition = 32767;

void checkPosition(std::string_view line, std::size_t byteOffset)
{
    // The position is counted from 1 and in characters, not bytes: 32766 characters before the
    // separator pass, 32767 throw.
    if (utf8::characterCount(line.substr(0, byteOffset)) + 1 > kLongestPosition)
        throw RunError(ErrorNumber::Overflow);
}

}  // namespace

std::optional<ManifestLine> readManifestLine(std::string_view line)
{
    const auto first = line.find('|');
    if (first == std::string_view::npos)
        return std::nullopt;
    checkPosition(line, first);

    ManifestLine result;
    result.name = std::string(trimmed(line.substr(0, first), " "));
    if (result.name.empty() || !isSafeManifestName(result.name))
        return std::nullopt;

    // A line with a single "|" has first equal to last. Its versionText then stays empty, and
    // lineKey is just the text before the bar.
    const auto last = line.rfind('|');
    checkPosition(line, last);
    result.checksum = static_cast<float>(leadingNumberValue(line.substr(last + 1)));
    result.lineKey = std::string(line.substr(0, last));
    // For "A|1.2|T|45", first is 1 and last is 7, so versionText is "1.2|T" (5 characters from
    // offset 2), lineKey is "A|1.2|T" and the checksum is read from "45".
    if (last > first)
        result.versionText = std::string(line.substr(first + 1, last - first - 1));
    return result;
}

std::string localKey(std::string_view name, std::string_view versionText,
                     std::string_view modificationTime)
{
    std::string key;
    key.reserve(name.size() + versionText.size() + modificationTime.size() + 2);
    key.append(name).append("|").append(versionText).append("|").append(modificationTime);
    return key;
}

}  // namespace updater
