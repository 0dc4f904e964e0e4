/*
 * Converts a SHA-256 digest to hexadecimal text and back, two digits per byte with the high half
 * first, so whatever toHex writes, sha256FromHex reads back to the same bytes.
 */
#include "file_fingerprint.h"

namespace updater {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Upper-case digits land here too, which is what keeps a digest to a single spelling.
    return -1;
}

}  // namespace

std::string toHex(const Sha256Digest& digest)
{
    std::string text;
    text.reserve(digest.size() * 2);
    for (const std::uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::optional<Sha256Digest> sha256FromHex(std::string_view text)
{
    Sha256Digest digest{};
    // With the length settled first, the loop can index both digits of each pair without a bounds
    // check.
    if (text.size() != digest.size() * 2)
        return std::nullopt;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // The pair "a7" gives 10 * 16 + 7 = 167.
        digest[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return digest;
}

}  // namespace updater
