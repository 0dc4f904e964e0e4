/*
 * Turns bytes into padded base64 text and back, three bytes to four characters, by way of a 24-bit
 * group with the first byte on top. The encoder fills missing bytes with zero bits and marks them
 * with "="; the decoder accepts only what the encoder could have written. Neither keeps state
 * between calls.
 */
#include "base64.h"

namespace updater {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a base64 character; -1 for any other byte.
int valueOf(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

std::string encodeBase64(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (left > 1)
            group |= std::uint32_t{bytes[i + 1]} << 8;
        if (left > 2)
            group |= bytes[i + 2];
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        // A single byte 0x41 makes the group 0x410000, indexes 16 and 16, hence "QQ==".
        text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    // A non-empty text has at least four characters here, so size() - 2 stays in range.
    if (!text.empty() && text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const std::size_t digits = last ? 4 - padding : 4;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            int value = 0;
            if (j < digits) {
                value = valueOf(text[i + j]);
                if (value < 0)
                    return std::nullopt;  // also a "=" before the end
            }
            // Padding shifts in zero bits, so the bytes keep their places in a short group.
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        bytes.push_back(static_cast<std::uint8_t>(group >> 16));
        // Two digits carry 12 bits, a byte and four spare bits; three carry 18, two bytes and two
        // spare. "QR==" makes 0x411000, whose low 16 bits are not zero, so it is refused.
        if (digits > 2)
            bytes.push_back(static_cast<std::uint8_t>(group >> 8));
        if (digits > 3)
            bytes.push_back(static_cast<std::uint8_t>(group));
        // Bits that no byte holds must be zero, or two texts would give the
        // same bytes.
        if ((digits == 2 && (group & 0xFFFF) != 0) || (digits == 3 && (group & 0xFF) != 0))
            return std::nullopt;
    }
    return bytes;
}

}  // namespace updater
