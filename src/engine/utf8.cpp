#include "utf8.h"

namespace updater::utf8 {

bool decode(std::string_view text, std::size_t& offset, char32_t& codePoint)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(offset);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        ++offset;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2; value = lead & 0x1F; minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3; value = lead & 0x0F; minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4; value = lead & 0x07; minimum = 0x10000;
    } else {
        ++offset;
        return false;
    }
    if (offset + length > text.size()) {
        ++offset;
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(offset + i);
        if ((next & 0xC0) != 0x80) {
            ++offset;
            return false;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are not valid UTF-8.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++offset;
        return false;
    }
    codePoint = value;
    offset += length;
    return true;
}

void append(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace updater::utf8

namespace updater::utf8 {

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text)
        count += isContinuation(c) ? 0 : 1;
    return count;
}

std::size_t prefixBytes(std::string_view text, std::size_t characters)
{
    std::size_t pos = 0;
    for (std::size_t counted = 0; counted < characters; ++counted) {
        if (pos >= text.size())
            return std::string_view::npos;
        ++pos;
        while (pos < text.size() && isContinuation(text[pos]))
            ++pos;
    }
    return pos;
}

std::size_t lastCharacterStart(std::string_view text)
{
    std::size_t last = text.size() - 1;
    while (last > 0 && isContinuation(text[last]))
        --last;
    return last;
}

std::size_t boundaryAtOrBefore(std::string_view text, std::size_t length)
{
    std::size_t cut = length;
    while (cut > 0 && cut < text.size() && isContinuation(text[cut]))
        --cut;
    return cut;
}

}  // namespace updater::utf8
