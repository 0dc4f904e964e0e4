#pragma once

#include <string>
#include <vector>

#include "gdi_handles.h"

namespace updater::win32 {

// The window's own font at `dpi` dots per inch: the system's message font
// (Segoe UI, 9 points, on Windows 10 and 11), used by every control but the
// banner.
FontHandle messageFont(unsigned dpi);

// The families tried for the banner, in order: the classic dialog font
// first, its TrueType successor, then common fonts that carry the Polish
// letters.
std::vector<std::wstring> bannerFaces();

// The first of `faces` installed with Central European characters (character
// set 238). Above 96 dots per inch a bitmap font is passed over, since it
// would be drawn jagged. Empty when none is installed.
std::wstring bannerFace(const std::vector<std::wstring>& faces, unsigned dpi);

// The banner's font (Label1): bold, 9.75 points at `dpi`, Central European,
// in bannerFace(faces, dpi); without one, the face the system puts in place
// of "MS Sans Serif".
FontHandle bannerFont(unsigned dpi, const std::vector<std::wstring>& faces = bannerFaces());

// A font's height in pixels (a negative LOGFONT height) for `pointsX100`
// hundredths of a point at `dpi`.
int fontHeight(int pointsX100, unsigned dpi);

}  // namespace updater::win32
