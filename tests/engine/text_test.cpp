/*
 * Tests changing and ignoring case in UTF-8 text, and encoding it as Windows-1250. Case pairs are
 * checked in both directions. Text that cannot be converted is left as it is by the case functions
 * but gives no value from the encoder.
 */
#include <gtest/gtest.h>

#include "cp1250.h"
#include "text_case.h"
#include "utf8.h"

namespace updater {
namespace {

struct CaseCase {
    const char* lower;
    const char* upper;
    friend void PrintTo(const CaseCase& c, std::ostream* os) { *os << c.lower; }
};

class CaseMapping : public ::testing::TestWithParam<CaseCase> {};

TEST_P(CaseMapping, MapsBothWaysKeepingTheLength)
{
    const std::string lower = GetParam().lower;
    const std::string upper = GetParam().upper;
    EXPECT_EQ(toUpper(lower), upper);
    EXPECT_EQ(toLower(upper), lower);
    EXPECT_EQ(utf8::characterCount(toUpper(lower)), utf8::characterCount(lower));
    EXPECT_TRUE(equalsIgnoringCase(lower, upper));
}

INSTANTIATE_TEST_SUITE_P(Names, CaseMapping, ::testing::Values(
    CaseCase{"klient.exe", "KLIENT.EXE"},
    CaseCase{"ąćęłńóśźż", "ĄĆĘŁŃÓŚŹŻ"},
    CaseCase{"żółw.txt", "ŻÓŁW.TXT"},
    CaseCase{"data\\x.dat", "DATA\\X.DAT"},
    CaseCase{"čšžřůáéíýťďň", "ČŠŽŘŮÁÉÍÝŤĎŇ"},
    CaseCase{"äöüÿ", "ÄÖÜŸ"},
    CaseCase{"1|2005-03-07 14:05:09|", "1|2005-03-07 14:05:09|"}));

TEST(CaseMappingLimits, LeavesLettersWithoutASameLengthPairAlone)
{
    // No "SS" for the sharp s, and bytes that are not UTF-8 pass unchanged.
    EXPECT_EQ(toUpper("straße"), "STRAßE");
    // FF never occurs in UTF-8, yet the letters around it are still mapped. The literal is split
    // because "b" would otherwise be read as part of the hex escape.
    EXPECT_EQ(toUpper(std::string("a\xff" "b")), std::string("A\xff" "B"));
    EXPECT_FALSE(equalsIgnoringCase("klient.exe", "klient.ex_"));
}

TEST(Cp1250, RefusesTextItCannotEncode)
{
    EXPECT_EQ(encodeCp1250("ŻÓŁW.TXT"), std::string("\xAF\xD3\xA3W.TXT"));
    EXPECT_FALSE(encodeCp1250("日本.txt").has_value());
    EXPECT_FALSE(encodeCp1250("\xC3").has_value());  // cut UTF-8 sequence
    // These bytes are valid UTF-8 for U+FFFD, the replacement character, which Windows-1250 does
    // not contain.
    EXPECT_FALSE(encodeCp1250("\xEF\xBF\xBD").has_value());
}

}  // namespace
}  // namespace updater
