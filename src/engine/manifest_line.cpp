#include "manifest_line.h"

#include "leading_number.h"
#include "run_error.h"
#include "text_case.h"

namespace updater {
namespace {

// Positions in a line are counted in characters, and a position past 32767
// does not fit the 16-bit counter the format was made with.
constexpr std::size_t kLongestPosition = 32767;

void checkPosition(std::string_view line, std::size_t byteOffset)
{
    if (characterCount(line.substr(0, byteOffset)) + 1 > kLongestPosition)
        throw RunError(ErrorNumber::Overflow);
}

std::string_view trimSpaces(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A control character anywhere in the UTF-8 text: C0, DEL, or C1 (U+0080 to
// U+009F, encoded as C2 80 to C2 9F). Windows-1250 decodes to none of C1, but
// a name is refused by what it holds, not by where it came from.
bool holdsControl(std::string_view name)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F)
            return true;
        if (byte == 0xC2 && i + 1 < name.size()) {
            const auto next = static_cast<unsigned char>(name[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
    }
    return false;
}

}  // namespace

bool isSafeManifestName(std::string_view name)
{
    if (name.empty())
        return false;
    if (isSeparator(name.front()))
        return false;
    if (name.size() >= 2 && isAsciiLetter(name[0]) && name[1] == ':')
        return false;
    // A wildcard would make the name a pattern over the folder's other files.
    if (name.find_first_of("\"*?") != std::string_view::npos)
        return false;
    if (holdsControl(name))
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && !isSeparator(name[end]))
            ++end;
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

std::optional<ManifestLine> readManifestLine(std::string_view line)
{
    const auto first = line.find('|');
    if (first == std::string_view::npos)
        return std::nullopt;
    checkPosition(line, first);

    ManifestLine result;
    result.name = std::string(trimSpaces(line.substr(0, first)));
    if (result.name.empty() || !isSafeManifestName(result.name))
        return std::nullopt;

    const auto last = line.rfind('|');
    checkPosition(line, last);
    result.checksum = static_cast<float>(leadingNumberValue(line.substr(last + 1)));
    result.lineKey = std::string(line.substr(0, last));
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
