// Shortening the progress line in the middle, measured here with every
// character one unit wide (a surrogate pair two).
#include <string>

#include <gtest/gtest.h>

#include "middle_elision.h"

namespace updater::win32 {
namespace {

int units(std::wstring_view text)
{
    return static_cast<int>(text.size());
}

struct ElisionCase {
    const char* name;
    std::wstring text;
    int width;
    std::wstring shown;
};

void PrintTo(const ElisionCase& c, std::ostream* out) { *out << c.name; }

class ElisionTest : public ::testing::TestWithParam<ElisionCase> {};

TEST_P(ElisionTest, KeepsAsMuchOfBothEndsAsFits)
{
    EXPECT_EQ(elideMiddle(GetParam().text, GetParam().width, units), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ElisionTest,
    ::testing::Values(ElisionCase{"FitsWhole", L"Analiza wersji", 14, L"Analiza wersji"},
                      ElisionCase{"EmptyFits", L"", 0, L""},
                      ElisionCase{"OneTooLongLosesTheMiddle", L"abcdefgh", 7, L"abc…fgh"},
                      // The start takes the odd character.
                      ElisionCase{"EvenWidth", L"abcdefgh", 6, L"abc…gh"},
                      ElisionCase{"OnlyTheEllipsisFits", L"abcdefgh", 1, L"…"},
                      ElisionCase{"NothingFits", L"abcdefgh", 0, L"…"},
                      // Never half a surrogate pair: 😀 is two units.
                      ElisionCase{"SurrogatePairsStayWhole", L"😀😀😀😀😀", 7, L"😀😀…😀"},
                      ElisionCase{"PolishLetters", L"Pobieram plik ŻÓŁW_ŚĆ.DLL", 13, L"Pobier…ŚĆ.DLL"}),
    [](const auto& info) { return std::string(info.param.name); });

// A wide letter in the middle: what is kept still fits.
TEST(ElisionWidths, TheShortenedTextFitsWhateverTheLettersWidths)
{
    const auto wideW = [](std::wstring_view text) {
        int width = 0;
        for (const wchar_t letter : text)
            width += letter == L'W' ? 5 : 1;
        return width;
    };
    const std::wstring text = L"abcWWWWWWWWdef";
    for (int width = 1; width < wideW(text); ++width) {
        const std::wstring shown = elideMiddle(text, width, wideW);
        EXPECT_TRUE(shown == L"…" || wideW(shown) <= width) << "width " << width;
        EXPECT_NE(shown.find(kEllipsis), std::wstring::npos) << "width " << width;
    }
}

}  // namespace
}  // namespace updater::win32
