#pragma once

#include <string>
#include <vector>

namespace updater {

// One "key = value" line of a settings file.
struct SettingsEntry {
    std::string section;  // lower-cased
    std::string key;      // lower-cased
    std::string value;    // trimmed; surrounding double quotes removed
    int line = 0;
};

// Reads the text of an INI file: "[section]" lines, "key = value" lines,
// blank lines and comments (";" or "#" first). Section and key names are
// compared without regard to case. `fileName` only names the file in
// messages. Throws SettingsError ("<file>:<line>: ...") for a line that is
// neither, for a key outside any section and for a key given twice.
std::vector<SettingsEntry> parseSettingsText(const std::string& text, const std::string& fileName);

}  // namespace updater
