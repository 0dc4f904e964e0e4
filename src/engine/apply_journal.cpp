/*
 * Turns an apply's journal into line-based text and back. Writing makes each path relative to the
 * program folder and escapes it; reading splits the text into lines and fields, unescapes each
 * path, checks that it stays in its folder and joins it to the program folder again. A closing
 * line with the entry count shows that the list is whole. Any departure from the format ends in a
 * RunError, so a caller never gets a partly read journal.
 */
#include "apply_journal.h"

#include <charconv>

#include "run_error.h"
#include "run_paths.h"
#include "text_case.h"

namespace updater {
namespace {

constexpr std::string_view kFormatLine = "updater-journal 1";
constexpr char kHex[] = "0123456789ABCDEF";

// The words must match those parseJournal compares with, or a journal just written is refused as
// damaged.
const char* phaseName(ApplyPhase phase)
{
    switch (phase) {
    case ApplyPhase::Backup: return "backup";
    case ApplyPhase::Installation: return "installation";
    case ApplyPhase::Rollback: return "rollback";
    }
    return "backup";
}

[[noreturn]] void damaged(const std::string& what)
{
    throw RunError(ErrorNumber::PathFileAccess, "dziennik aktualizacji jest uszkodzony: " + what);
}

// Blanks, line breaks, control bytes and "%" itself are escaped, so that a
// field never holds the separators of the format.
std::string escaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        // Unsigned, because a plain char may be negative: bytes of 0x80 and above would then pass
        // the test for control bytes and index kHex out of range.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '%') {
            // A space (0x20) gives 2 and 0, so "my app.exe" becomes "my%20app.exe".
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

// Lower-case digits give -1 as well, since escaped writes upper case only.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string unescaped(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        // Both digits must lie within the field: in "a%2" the "%" is at 1 and 1 + 2 is not below
        // 3, so the field is refused.
        const int high = i + 2 < field.size() ? hexValue(field[i + 1]) : -1;
        const int low = i + 2 < field.size() ? hexValue(field[i + 2]) : -1;
        if (high < 0 || low < 0)
            damaged("zły znak ucieczki w \"" + std::string(field) + "\"");
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Keeps empty parts and returns at least one, so a doubled separator shows up as an empty field or
// component. The parts are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// A relative path with no empty, "." or ".." component, whose first
// component is `folder` (without regard to case) unless `folder` is empty.
bool staysInside(std::string_view relative, std::string_view folder)
{
    const auto components = split(relative, '/');
    for (const std::string_view component : components)
        if (component.empty() || component == "." || component == ".." || component.find('\0') != std::string_view::npos)
            return false;
    if (folder.empty())
        return true;
    // The folder's name alone is not enough: "upd" names the folder itself, "upd/app.exe" a file
    // in it.
    return components.size() >= 2 && equalsIgnoringCase(components.front(), folder);
}

// Unescapes before checking, so that an escaped byte such as %00 cannot slip past the check.
std::string pathOf(std::string_view field, std::string_view programFolder, std::string_view folder)
{
    const std::string relative = unescaped(field);
    if (!staysInside(relative, folder))
        damaged("ścieżka \"" + relative + "\" wychodzi poza swój katalog");
    return std::string(programFolder) + "/" + relative;
}

}  // namespace

std::string formatJournal(const ApplyJournal& journal, std::string_view programFolder)
{
    std::string text(kFormatLine);
    text += "\nphase ";
    text += phaseName(journal.phase);
    text += '\n';
    for (const JournalEntry& entry : journal.entries) {
        text += "entry ";
        text += entry.hadCurrentFile ? '1' : '0';
        for (const std::string* path : {&entry.current, &entry.staged, &entry.backup}) {
            text += ' ';
            text += escaped(relativeTo(programFolder, *path));
        }
        text += '\n';
    }
    // The count exposes lost entry lines even when the text still ends properly.
    text += "end " + std::to_string(journal.entries.size()) + "\n";
    return text;
}

ApplyJournal parseJournal(std::string_view text, std::string_view programFolder)
{
    // Without its last line break the text may have been cut inside the closing line.
    if (text.empty() || text.back() != '\n')
        damaged("niepełny zapis");
    auto lines = split(text.substr(0, text.size() - 1), '\n');
    if (lines.size() < 3 || lines.front() != kFormatLine)
        damaged("nieznany format");

    ApplyJournal journal;
    const std::string_view phase = lines[1];
    if (phase == "phase backup")
        journal.phase = ApplyPhase::Backup;
    else if (phase == "phase installation")
        journal.phase = ApplyPhase::Installation;
    else if (phase == "phase rollback")
        journal.phase = ApplyPhase::Rollback;
    else
        damaged("nieznany etap \"" + std::string(phase) + "\"");

    // Starts after the format and phase lines and stops before the closing one; i + 1 is the line
    // number counted from 1.
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        const auto fields = split(lines[i], ' ');
        if (fields.size() != 5 || fields[0] != "entry" || (fields[1] != "0" && fields[1] != "1"))
            damaged("zły wiersz " + std::to_string(i + 1));
        JournalEntry entry;
        entry.hadCurrentFile = fields[1] == "1";
        entry.current = pathOf(fields[2], programFolder, "");
        entry.staged = pathOf(fields[3], programFolder, "upd");
        entry.backup = pathOf(fields[4], programFolder, "backup");
        journal.entries.push_back(std::move(entry));
    }

    const std::string_view end = lines.back();
    std::size_t count = 0;
    // The min keeps the start pointer inside a line shorter than "end ".
    const auto [stop, error] = std::from_chars(end.data() + std::min<std::size_t>(4, end.size()), end.data() + end.size(), count);
    // Digits must fill the rest of the line: "end 2x" stops early and is refused.
    if (end.substr(0, 4) != "end " || error != std::errc() || stop != end.data() + end.size()
        || count != journal.entries.size())
        damaged("brak zakończenia");
    return journal;
}

}  // namespace updater
