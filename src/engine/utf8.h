#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace updater::utf8 {

// Decodes the code point at `offset` and advances `offset` past it. Returns
// nothing (and advances by one byte) for a byte that does not start a valid
// sequence.
bool decode(std::string_view text, std::size_t& offset, char32_t& codePoint);

// Appends the UTF-8 form of a code point.
void append(std::string& out, char32_t codePoint);

}  // namespace updater::utf8
