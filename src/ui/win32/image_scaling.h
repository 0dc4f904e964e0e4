#pragma once

#include <cstdint>
#include <vector>

namespace updater::win32 {

// An image as the imaging components and GDI take it: rows from the top,
// each pixel 0xAARRGGBB with its colour premultiplied by its alpha.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// `image` stretched to `width` x `height` (each at least 1): every new pixel
// is the average of the part of the image it covers, weighted by how much of
// each pixel it covers, so that a logo shrunk to a small monitor keeps its
// thin lines and one grown for a large one keeps its edges.
Image scaled(const Image& image, int width, int height);

// `image` laid over an opaque background of colour 0xRRGGBB: every pixel
// opaque.
Image overBackground(const Image& image, std::uint32_t background);

}  // namespace updater::win32
