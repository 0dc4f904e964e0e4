#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace updater {

// What one manifest line contributes to the selection.
struct ManifestLine {
    std::string name;          // text before the first "|", spaces trimmed
    float checksum = 0;        // leading-number value after the last "|"
    std::string lineKey;       // the line up to, not including, its last "|"
    std::string versionText;   // the text between the first and the last "|"
};

// Reads one line that is already decoded and upper-cased. Returns nothing for
// a line that is skipped: no "|", an empty name, or a name that is unsafe as a
// path (isSafeManifestName in name_rules.h). Throws RunError(Overflow) when a separator
// stands beyond the 32767th character.
std::optional<ManifestLine> readManifestLine(std::string_view upperLine);

// The key a local file must have to count as current: name, "|", version
// text, "|", modification time ("yyyy-MM-dd hh:mm:ss").
std::string localKey(std::string_view name, std::string_view versionText,
                     std::string_view modificationTime);

}  // namespace updater
