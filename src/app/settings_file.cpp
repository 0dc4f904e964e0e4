/*
 * Turns the text of an INI file into a flat list of entries in one pass. The latest section header
 * and the set of keys already seen carry over from line to line. The first line that breaks a rule
 * throws, so a caller gets the whole list or nothing. Whether a section or key is known, or a
 * value usable, is not checked here.
 */
#include "settings_file.h"

#include <algorithm>
#include <set>
#include <utility>

#include "name_rules.h"
#include "settings.h"

namespace updater {

namespace {

std::string trimmedSpace(std::string_view text)
{
    return std::string(trimmed(text, " \t\r\n"));
}

std::string lowered(std::string text)
{
    // Only A to Z change, whatever the locale; the bytes of UTF-8 letters pass through untouched.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

}  // namespace

std::vector<SettingsEntry> parseSettingsText(const std::string& text, const std::string& fileName)
{
    std::vector<SettingsEntry> entries;
    std::set<std::pair<std::string, std::string>> seen;
    std::string section;
    int lineNumber = 0;
    std::size_t pos = 0;
    // A byte order mark of a file saved by a Windows editor.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        pos = 3;
    // Text that ends in a newline yields one more, empty line, which is skipped; pos then becomes
    // size + 1 and the loop ends.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trimmedSpace(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNumber;
        const std::string where = fileName + ":" + std::to_string(lineNumber) + ": ";

        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3)
                throw SettingsError(where + "nieprawidłowy nagłówek sekcji (oczekiwano [nazwa])");
            section = lowered(trimmedSpace(line.substr(1, line.size() - 2)));
            continue;
        }
        // The first = splits the line, so the value may hold others.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            throw SettingsError(where + "wiersz bez \"=\" (oczekiwano klucz = wartość)");
        SettingsEntry entry;
        entry.section = section;
        entry.key = lowered(trimmedSpace(line.substr(0, equals)));
        entry.value = trimmedSpace(line.substr(equals + 1));
        entry.line = lineNumber;
        if (entry.key.empty())
            throw SettingsError(where + "brak nazwy klucza przed \"=\"");
        if (section.empty())
            throw SettingsError(where + "klucz \"" + entry.key + "\" poza sekcją");
        // Quotes go after the trimming, so blanks inside them survive; a lone quote is shorter
        // than 2 and stays.
        if (entry.value.size() >= 2 && entry.value.front() == '"' && entry.value.back() == '"')
            entry.value = entry.value.substr(1, entry.value.size() - 2);
        if (!seen.insert({entry.section, entry.key}).second)
            throw SettingsError(where + "[" + section + "] " + entry.key + ": klucz podany drugi raz");
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace updater
