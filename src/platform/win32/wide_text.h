#pragma once

#include <string>
#include <string_view>

namespace updater::win32 {

// The one pair of conversions at the Win32 boundary: text is UTF-8 inside the
// program and UTF-16 in every ...W call. Invalid input is replaced, never
// thrown on (U+FFFD for a bad UTF-8 sequence or a lone surrogate).
std::wstring toWide(std::string_view utf8);
std::string fromWide(std::wstring_view utf16);

}  // namespace updater::win32
