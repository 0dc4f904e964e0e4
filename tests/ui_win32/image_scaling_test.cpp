// Stretching the logo to its rectangle and laying it over the window's
// background.
#include <cstdint>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "image_scaling.h"

namespace updater::win32 {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Opaque grey levels, one a pixel.
Image greys(int width, int height, const std::vector<std::uint32_t>& levels)
{
    Image image{width, height, {}};
    for (const std::uint32_t level : levels)
        image.pixels.push_back(0xFF000000u | level << 16 | level << 8 | level);
    return image;
}

std::vector<std::uint32_t> levelsOf(const Image& image)
{
    std::vector<std::uint32_t> levels;
    for (const std::uint32_t pixel : image.pixels)
        levels.push_back(pixel & 0xFF);
    return levels;
}

struct ScaleCase {
    const char* name;
    Image from;
    int width;
    int height;
    std::vector<std::uint32_t> levels;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class ScalingTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScalingTest, EachPixelIsTheAverageOfWhatItCovers)
{
    const Image result = scaled(GetParam().from, GetParam().width, GetParam().height);
    EXPECT_EQ(result.width, GetParam().width);
    EXPECT_EQ(result.height, GetParam().height);
    EXPECT_THAT(levelsOf(result), ElementsAreArray(GetParam().levels));
    EXPECT_THAT(result.pixels, Each(::testing::Ge(0xFF000000u))) << "opaque pixels stay opaque";
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ScalingTest,
    ::testing::Values(ScaleCase{"HalfAveragesPairs", greys(4, 1, {0, 100, 200, 50}), 2, 1, {50, 125}},
                      // Each new pixel covers one and a half old ones.
                      ScaleCase{"ThreeToTwo", greys(3, 1, {0, 90, 180}), 2, 1, {30, 150}},
                      ScaleCase{"Downwards", greys(1, 4, {0, 100, 200, 60}), 1, 2, {50, 130}},
                      // A line one pixel wide shrunk into one pixel leaves a trace, not nothing.
                      ScaleCase{"ThinLineKeepsATrace", greys(4, 1, {0, 0, 0, 240}), 1, 1, {60}},
                      ScaleCase{"DoubleRepeats", greys(2, 1, {10, 200}), 4, 1, {10, 10, 200, 200}},
                      ScaleCase{"SameSizeIsUnchanged", greys(2, 2, {1, 2, 3, 4}), 2, 2, {1, 2, 3, 4}},
                      ScaleCase{"UniformStaysUniform", greys(3, 2, {77, 77, 77, 77, 77, 77}), 7, 3,
                                std::vector<std::uint32_t>(21, 77)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Scaling, TransparentPixelsStayTransparent)
{
    const Image clear{3, 3, std::vector<std::uint32_t>(9, 0)};
    EXPECT_THAT(scaled(clear, 2, 2).pixels, Each(0u));
}

TEST(Background, TransparentShowsTheBackgroundAndOpaqueItself)
{
    // Clear, opaque blue, and half-covering red (premultiplied: 64 of 255
    // at alpha 128).
    const Image image{3, 1, {0x00000000u, 0xFF0000FFu, 0x80400000u}};
    const Image over = overBackground(image, 0xF0F0F0);
    EXPECT_THAT(over.pixels, ElementsAre(0xFFF0F0F0u, 0xFF0000FFu, 0xFFB87878u));
}

}  // namespace
}  // namespace updater::win32
