/*
 * Judges file names purely as text, without looking at the disk. The two name checks first reject
 * an empty name, a leading separator or a drive, then split the rest with nameComponents and test
 * each part whole, so "a..b" passes while "a/../b" does not.
 */
#include "name_rules.h"

#include <algorithm>

namespace updater {

// The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> nameComponents(std::string_view name)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (isSeparator(name[i])) {
            parts.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    }
    // The text after the last separator is added even when empty, so "a/" gives "a" and "".
    parts.push_back(name.substr(start));
    return parts;
}

bool startsWithDrive(std::string_view name)
{
    const bool letter = !name.empty() && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return letter && name.size() >= 2 && name[1] == ':';
}

bool holdsControlByte(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20,
        // rejecting every name with a non-ASCII letter.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool holdsControlCharacter(std::string_view text)
{
    if (holdsControlByte(text))
        return true;
    // C1 takes two bytes in UTF-8. Windows-1250 decodes to none of them, but
    // a name is judged by what it holds, not by where it came from.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        // 0xC2 only ever begins a character in valid UTF-8, so the pair cannot match across two
        // neighbouring characters.
        if (static_cast<unsigned char>(text[i]) == 0xC2 && next >= 0x80 && next <= 0x9F)
            return true;
    }
    return false;
}

std::string_view trimmed(std::string_view text, std::string_view blanks)
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    // For "  A B " with a space as blank, first is 2 and last is 4, giving the 3 characters "A B";
    // inner blanks stay.
    return text.substr(first, last - first + 1);
}

bool isSafeManifestName(std::string_view name)
{
    if (name.empty() || isSeparator(name.front()) || startsWithDrive(name))
        return false;
    if (name.find_first_of("\"*?") != std::string_view::npos || holdsControlCharacter(name))
        return false;
    // Only ".." is refused here, so empty and "." parts pass, unlike in isSafeMemberName.
    const auto parts = nameComponents(name);
    return std::none_of(parts.begin(), parts.end(), [](std::string_view part) { return part == ".."; });
}

bool isSafeMemberName(std::string_view name)
{
    if (name.empty() || isSeparator(name.front()) || startsWithDrive(name))
        return false;
    const auto parts = nameComponents(name);
    // Refusing empty parts also turns away names with a trailing separator, such as "dir/".
    return std::none_of(parts.begin(), parts.end(),
                        [](std::string_view part) { return part.empty() || part == "." || part == ".."; });
}

bool hasDotComponent(std::string_view path)
{
    const auto parts = nameComponents(path);
    return std::any_of(parts.begin(), parts.end(), [](std::string_view part) { return part == "." || part == ".."; });
}

}  // namespace updater
