#pragma once

namespace updater::win32 {

// The window is drawn in twips (1/1440 inch) and shown in pixels of the
// monitor it is on: 96 dots per inch at 100 %, 144 at 150 %, 192 at 200 %.
inline constexpr unsigned kDefaultDpi = 96;

// `twips` in pixels at `dpi`, to the nearest pixel (a half pixel up), as
// MulDiv rounds: at 96 dots per inch, 15 twips make one pixel.
constexpr int pixelsFromTwips(int twips, unsigned dpi)
{
    const long long scaled = static_cast<long long>(twips) * dpi;
    return static_cast<int>(scaled >= 0 ? (scaled + 720) / 1440 : -((-scaled + 720) / 1440));
}

// A rectangle in twips: left, top, width and height.
struct TwipRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// A rectangle in pixels: each of its four numbers converted on its own, so a
// control keeps its drawn size wherever it lies.
struct PixelRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

constexpr PixelRect pixelsFromTwips(const TwipRect& rect, unsigned dpi)
{
    return {pixelsFromTwips(rect.left, dpi), pixelsFromTwips(rect.top, dpi), pixelsFromTwips(rect.width, dpi),
            pixelsFromTwips(rect.height, dpi)};
}

}  // namespace updater::win32
