#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base64.h"
#include "signature_verifier.h"

namespace updater {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

struct Vector {
    const char* bytes;
    const char* text;
};

// The test vectors of RFC 4648, section 10.
TEST(Base64, EncodesAndDecodesTheStandardVectors)
{
    const Vector vectors[] = {{"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},     {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        EXPECT_EQ(encodeBase64(bytesOf(v.bytes)), v.text);
        EXPECT_EQ(decodeBase64(v.text), bytesOf(v.bytes)) << v.text;
    }
}

TEST(Base64, EveryByteValueSurvivesTheRoundTrip)
{
    std::vector<std::uint8_t> all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<std::uint8_t>(255 - i));
    for (std::size_t length = 0; length <= all.size(); length += 37) {
        const std::vector<std::uint8_t> bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(decodeBase64(encodeBase64(bytes)), bytes) << length;
    }
}

class RefusedBase64 : public ::testing::TestWithParam<const char*> {};

TEST_P(RefusedBase64, DecodesToNothing)
{
    EXPECT_FALSE(decodeBase64(GetParam()).has_value()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Texts, RefusedBase64, ::testing::Values(
    "Zg",          // padding missing
    "Zg=",         // padding short
    "Zm9vY",       // not a multiple of four
    "Zh==",        // unused bits set: a second spelling of "f"
    "Zm9=",        // likewise for "fo"
    "Z===",        // one character cannot hold a byte
    "====",
    "Zg==Zg==",    // padding before the end
    "Zm=v",
    "Zm9v\n",      // line break
    " Zm9v",       // blank
    "Zm9v ",
    "Zm-v",        // the URL alphabet
    "Zm_v",
    "Zm9\xC5\xBC"  // a letter outside the alphabet
));

TEST(PublicKeyText, TakesExactlyThirtyTwoBytes)
{
    const std::vector<std::uint8_t> bytes(32, 0xA5);
    const auto key = publicKeyFromBase64(encodeBase64(bytes));
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(std::vector<std::uint8_t>(key->begin(), key->end()), bytes);
    EXPECT_EQ(publicKeyToBase64(*key), encodeBase64(bytes));

    EXPECT_FALSE(publicKeyFromBase64(encodeBase64(std::vector<std::uint8_t>(31, 1))).has_value());
    EXPECT_FALSE(publicKeyFromBase64(encodeBase64(std::vector<std::uint8_t>(33, 1))).has_value());
    EXPECT_FALSE(publicKeyFromBase64("").has_value());
    EXPECT_FALSE(publicKeyFromBase64("not a key").has_value());
}

}  // namespace
}  // namespace updater
