#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace updater {

// The rules for file names that every layer applies: the manifest's names,
// archive members, local paths and the names a release is published under.
// Names are UTF-8 bytes.

// "\" and "/" both separate folders in a name: the manifest writes "\", zip
// and the file system "/".
constexpr bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The parts of a name between separators, empty ones included ("A\\B" gives
// "A", "", "B"; "/x" gives "", "x"; "" gives one empty part).
std::vector<std::string_view> nameComponents(std::string_view name);

// Whether a name begins with a drive: an ASCII letter and ":" ("C:").
bool startsWithDrive(std::string_view name);

// A control character: C0, DEL or C1 (U+0080 to U+009F).
constexpr bool isControlCharacter(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Whether a text holds a byte below 0x20 or DEL: the control characters a
// single-byte text can hold, looked for byte by byte.
bool holdsControlByte(std::string_view text);

// Whether a UTF-8 text holds a control character: a C0 byte, DEL, or C1
// (encoded C2 80 to C2 9F). Bytes that are not UTF-8 are passed over.
bool holdsControlCharacter(std::string_view text);

// The text without the characters of `blanks` at either end.
std::string_view trimmed(std::string_view text, std::string_view blanks);

// Whether a manifest name may name a file: false for a name that is empty,
// begins with "\" or "/", begins with a drive, has ".." as a whole component,
// or holds a double quotation mark, "*", "?" or a control character (see
// holdsControlCharacter). A wildcard would turn the name into a pattern over
// the folder's other files.
bool isSafeManifestName(std::string_view name);

// Whether an archive member's name stays inside the folder it is unpacked
// into, as text: not empty, relative, no drive, and no component that is
// empty, "." or "..".
bool isSafeMemberName(std::string_view name);

// Whether a path has "." or ".." as a whole component.
bool hasDotComponent(std::string_view path);

}  // namespace updater
