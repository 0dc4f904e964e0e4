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

// Whether a byte continues a character (10xxxxxx) rather than starting one.
constexpr bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The number of characters of a text: the bytes that start one.
std::size_t characterCount(std::string_view text);

// The byte length of the first `characters` characters of `text`, or npos
// when the text has fewer.
std::size_t prefixBytes(std::string_view text, std::size_t characters);

// Where the last character of a non-empty text starts: its last byte, moved
// back over continuation bytes but never before the first byte.
std::size_t lastCharacterStart(std::string_view text);

// The longest prefix of at most `length` bytes that splits no character:
// `length` moved back over continuation bytes. 0 when the text starts with
// one character longer than `length`; `length` itself at or past the end.
std::size_t boundaryAtOrBefore(std::string_view text, std::size_t length);

}  // namespace updater::utf8
