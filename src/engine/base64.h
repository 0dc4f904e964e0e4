#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

// The standard base64 form (RFC 4648, alphabet "A-Z a-z 0-9 + /", padded with
// "=" to a multiple of four characters) of `bytes`.
std::string encodeBase64(const std::vector<std::uint8_t>& bytes);

// The bytes of a base64 text in exactly the form encodeBase64 writes, so that
// every byte string has one text: no blanks or line breaks, no other
// alphabet, the padding present and only at the end, and the unused low bits
// of the last character zero. Nothing for any other text; never throws.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

}  // namespace updater
