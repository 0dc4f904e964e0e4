#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace updater::win32 {

// How wide a text is drawn, in pixels.
using TextWidth = std::function<int(std::wstring_view)>;

// The ellipsis that stands for the characters left out.
inline constexpr wchar_t kEllipsis = L'\u2026';

// `text` as it fits in `width` pixels: whole when it fits; else as much of
// its start and its end as fits around "…", the start taking the odd
// character, never half a surrogate pair; "…" alone when nothing more fits.
// `measure` must grow with the text.
std::wstring elideMiddle(std::wstring_view text, int width, const TextWidth& measure);

}  // namespace updater::win32
