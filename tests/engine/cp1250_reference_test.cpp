// The Windows-1250 table against the C library's own converter (iconv), where
// there is one: on Linux.
#include <gtest/gtest.h>

#include <iconv.h>

#include "cp1250.h"

namespace updater {
namespace {

// The table is checked against the C library's own converter.
TEST(Cp1250, DecodesEveryByteAsTheSystemConverterDoes)
{
    iconv_t cd = iconv_open("UTF-8", "CP1250");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    for (int byte = 1; byte < 256; ++byte) {
        char in[1] = {static_cast<char>(byte)};
        char out[8] = {};
        char* inPtr = in;
        char* outPtr = out;
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof out;
        const std::string ours = decodeCp1250(std::string(1, static_cast<char>(byte)));
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            EXPECT_EQ(ours, "\xEF\xBF\xBD") << "unassigned byte " << byte;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            continue;
        }
        EXPECT_EQ(ours, std::string(out, outPtr)) << "byte " << byte;
        EXPECT_EQ(encodeCp1250(ours), std::string(1, static_cast<char>(byte))) << "byte " << byte;
    }
    iconv_close(cd);
}

}  // namespace
}  // namespace updater
