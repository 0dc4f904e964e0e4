/*
 * Changes case by decoding each character, mapping its code point and encoding it again. mapCase
 * does the walk for both directions, while upper and lower mirror each other, so a range changed
 * in one must be changed in the other.
 */
#include "text_case.h"

#include "utf8.h"

namespace updater {
namespace {

// Letters whose two cases are neighbours in Latin Extended-A, upper case on the
// even (or, in the second kind of run, odd) code point.
bool evenUpperRun(char32_t cp)
{
    // The gaps leave out U+0130, U+0131 and U+0138, which have no case partner next to them.
    return (cp >= 0x0100 && cp <= 0x012F) || (cp >= 0x0132 && cp <= 0x0137)
        || (cp >= 0x014A && cp <= 0x0177);
}

bool oddUpperRun(char32_t cp)
{
    // For example, "ł" (U+0142, even) maps up to "Ł" (U+0141, odd).
    return (cp >= 0x0139 && cp <= 0x0148) || (cp >= 0x0179 && cp <= 0x017E);
}

char32_t upper(char32_t cp)
{
    if (cp >= 'a' && cp <= 'z')
        return cp - 32;
    // 0xF7 is the division sign, which sits among the letters; lower skips the multiplication sign
    // 0xD7 likewise.
    if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7)
        return cp - 32;
    if (cp == 0xFF)
        return 0x178;
    if (evenUpperRun(cp) && cp % 2 == 1)
        return cp - 1;
    if (oddUpperRun(cp) && cp % 2 == 0)
        return cp - 1;
    return cp;
}

char32_t lower(char32_t cp)
{
    if (cp >= 'A' && cp <= 'Z')
        return cp + 32;
    if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)
        return cp + 32;
    if (cp == 0x178)
        return 0xFF;
    if (evenUpperRun(cp) && cp % 2 == 0)
        return cp + 1;
    if (oddUpperRun(cp) && cp % 2 == 1)
        return cp + 1;
    return cp;
}

template <typename Map>
std::string mapCase(std::string_view text, Map map)
{
    std::string out;
    out.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t start = offset;
        char32_t cp = 0;
        // When decoding fails, the bytes between start and the new offset are copied unchanged;
        // the loop relies on offset advancing in that case too.
        if (utf8::decode(text, offset, cp))
            utf8::append(out, map(cp));
        else
            out.append(text.substr(start, offset - start));
    }
    return out;
}

}  // namespace

std::string toUpper(std::string_view text) { return mapCase(text, upper); }

std::string toLower(std::string_view text) { return mapCase(text, lower); }

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return toUpper(a) == toUpper(b);
}

}  // namespace updater
