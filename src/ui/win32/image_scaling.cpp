/*
 * Resamples premultiplied images and lays them over a solid colour, working in floating-point
 * channels. scaled first has spans work out, for each axis, which source pixels a new pixel covers
 * and with what weights. It then averages along the rows into a buffer of doubles and down the
 * columns of that buffer. Packing into whole bytes waits for pixelOf at the very end, so the first
 * pass adds no rounding error of its own.
 */
#include "image_scaling.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace updater::win32 {
namespace {

using Channels = std::array<double, 4>;  // blue, green, red, alpha

Channels channelsOf(std::uint32_t pixel)
{
    return {static_cast<double>(pixel & 0xFF), static_cast<double>((pixel >> 8) & 0xFF),
            static_cast<double>((pixel >> 16) & 0xFF), static_cast<double>(pixel >> 24)};
}

std::uint32_t pixelOf(const Channels& channels)
{
    std::uint32_t pixel = 0;
    for (std::size_t c = 0; c < 4; ++c) {
        // The clamp keeps a sum that lands just outside 0 to 255 from spilling into the
        // neighbouring channel when it is shifted into place.
        const auto value = static_cast<std::uint32_t>(std::clamp(std::lround(channels[c]), 0L, 255L));
        pixel |= value << (8 * c);
    }
    return pixel;
}

// The source pixels that the new pixel `index` of `to` covers along one
// axis of `from` pixels, each with the share of the new pixel it fills.
struct Span {
    int first = 0;
    std::vector<double> weights;
};

std::vector<Span> spans(int from, int to)
{
    std::vector<Span> result(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int index = 0; index < to; ++index) {
        const double begin = index * step;
        const double end = begin + step;
        Span& span = result[static_cast<std::size_t>(index)];
        span.first = static_cast<int>(std::floor(begin));
        // A source pixel that the span merely touches at its end is left out; the minimum stops
        // rounding in `end` from reaching past the last source pixel.
        const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
        for (int source = span.first; source <= last; ++source) {
            const double covered = std::min(end, source + 1.0) - std::max(begin, static_cast<double>(source));
            span.weights.push_back(covered / step);
        }
    }
    return result;
}

}  // namespace

Image scaled(const Image& image, int width, int height)
{
    // spans divides by these, so zero and negative sizes become 1.
    width = std::max(width, 1);
    height = std::max(height, 1);
    const std::vector<Span> columns = spans(image.width, width);
    const std::vector<Span> rows = spans(image.height, height);

    // Across first, then down: each new pixel weighs the source pixels by
    // the area of it they cover.
    std::vector<Channels> across(static_cast<std::size_t>(width) * image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < width; ++x) {
            const Span& span = columns[static_cast<std::size_t>(x)];
            Channels sum{};
            for (std::size_t i = 0; i < span.weights.size(); ++i) {
                const Channels source = channelsOf(image.at(span.first + static_cast<int>(i), y));
                for (std::size_t c = 0; c < 4; ++c)
                    sum[c] += source[c] * span.weights[i];
            }
            across[static_cast<std::size_t>(y) * width + x] = sum;
        }

    Image result{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y) {
        const Span& span = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < width; ++x) {
            Channels sum{};
            for (std::size_t i = 0; i < span.weights.size(); ++i) {
                // The buffer already has the new width but still the old height: its rows are
                // `width` apart, and the span picks among the source rows.
                const Channels& source = across[static_cast<std::size_t>(span.first + static_cast<int>(i)) * width + x];
                for (std::size_t c = 0; c < 4; ++c)
                    sum[c] += source[c] * span.weights[i];
            }
            result.pixels[static_cast<std::size_t>(y) * width + x] = pixelOf(sum);
        }
    }
    return result;
}

Image overBackground(const Image& image, std::uint32_t background)
{
    const Channels under = channelsOf(background | 0xFF000000u);
    Image result = image;
    for (std::uint32_t& pixel : result.pixels) {
        const Channels over = channelsOf(pixel);
        // The colour is premultiplied, so only the background needs a factor: a channel of 128 at
        // alpha 128 over 255 gives 128 + 127 = 255.
        const double uncovered = 1.0 - over[3] / 255.0;
        Channels mixed{};
        for (std::size_t c = 0; c < 3; ++c)
            mixed[c] = over[c] + under[c] * uncovered;
        mixed[3] = 255.0;
        pixel = pixelOf(mixed);
    }
    return result;
}

}  // namespace updater::win32
