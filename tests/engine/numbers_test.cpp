/*
 * Tests three steps of turning text into numbers: leadingNumberValue reads a double from the start
 * of a text, toInt16 rounds a double into the 16-bit range or raises an overflow, and
 * readVersionPair takes the first two parts of a version. Unreadable text counts as 0, while a
 * value outside the 16-bit range is a RunError. Most cases sit in tables whose PrintTo functions
 * keep the test output legible.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "leading_number.h"
#include "run_error.h"
#include "version_pair.h"

namespace updater {
namespace {

struct NumberCase {
    const char* text;
    double value;
    friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class LeadingNumberValue : public ::testing::TestWithParam<NumberCase> {};

TEST_P(LeadingNumberValue, ReadsTheNumberAtTheStart)
{
    // Values such as 6.1 and 0.02 have no exact binary form, so the comparison allows a few units
    // in the last place.
    EXPECT_DOUBLE_EQ(leadingNumberValue(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

// Text that starts with no number gives 0 and no error, be it empty, "abc", a lone "-" or a lone
// ".".
INSTANTIATE_TEST_SUITE_P(Texts, LeadingNumberValue, ::testing::Values(
    NumberCase{"", 0},
    NumberCase{"abc", 0},
    NumberCase{"123456", 123456},
    NumberCase{"1234.5", 1234.5},
    NumberCase{"1.2345E+07", 12345000},
    NumberCase{"1.5e2", 150},
    NumberCase{"2E-2", 0.02},
    NumberCase{"  \t\n42", 42},
    NumberCase{"1 2 3", 123},          // blanks are skipped wherever they stand
    NumberCase{"- 7", -7},
    NumberCase{"+8", 8},
    NumberCase{"6.1.0.25", 6.1},       // a second period ends the number
    NumberCase{"12abc", 12},
    NumberCase{"5.", 5},
    NumberCase{".5", 0.5},
    NumberCase{".", 0},
    NumberCase{"-", 0},
    NumberCase{"7E", 7},               // an exponent without digits is not read
    NumberCase{"7E+", 7},
    NumberCase{"3,5", 3},              // the period is the decimal point in every locale
    NumberCase{"\r5", 0}));            // a carriage return is no blank

struct BeyondRangeCase {
    std::string text;
    double value;  // an infinity or a zero, with the sign of the text
    // Texts over 40 characters are shortened to their first 20 and last 12, which keeps the
    // exponent visible.
    friend void PrintTo(const BeyondRangeCase& c, std::ostream* os)
    {
        *os << '"' << (c.text.size() > 40 ? c.text.substr(0, 20) + "..." + c.text.substr(c.text.size() - 12) : c.text)
            << "\" (" << c.text.size() << " characters)";
    }
};

class LeadingNumberBeyondRange : public ::testing::TestWithParam<BeyondRangeCase> {};

// Too large or too small is decided by the whole magnitude, not by the sign of
// the exponent: many digits can outweigh an exponent and leading zeros can
// outweigh digits.
TEST_P(LeadingNumberBeyondRange, GivesInfinityOrZeroByMagnitude)
{
    const double value = leadingNumberValue(GetParam().text);
    EXPECT_EQ(value, GetParam().value);
    // 0.0 and -0.0 compare equal, so the sign of a zero needs a check of its own.
    EXPECT_EQ(std::signbit(value), std::signbit(GetParam().value));
}

// A double ends near 1.8E+308 at the top and 4.9E-324 at the bottom, so 330 zeros after the point
// or 400 before it pass those limits.
const std::string kZeros330(330, '0');
const std::string kZeros400(400, '0');

// A one with 400 zeros and "E-10" is still 1E+390, hence infinity; with ".5E-90" it is about
// 1E+310, still too large. 330 zeros, a one and "E+5" make 1E-326, hence zero. The twenty-digit
// exponents do not fit a 64-bit integer, yet must still act as huge ones. 2E-324 is less than half
// the smallest double and rounds to zero.
INSTANTIATE_TEST_SUITE_P(Texts, LeadingNumberBeyondRange, ::testing::Values(
    BeyondRangeCase{"1E999", HUGE_VAL},
    BeyondRangeCase{"-1E999", -HUGE_VAL},
    BeyondRangeCase{"1E-999", 0.0},
    BeyondRangeCase{"-1E-999", -0.0},
    BeyondRangeCase{"0." + kZeros330 + "1", 0.0},
    BeyondRangeCase{"-0." + kZeros330 + "1", -0.0},
    BeyondRangeCase{"." + kZeros330 + "1", 0.0},
    BeyondRangeCase{"0." + kZeros330 + "1E+5", 0.0},
    BeyondRangeCase{"1" + kZeros400, HUGE_VAL},
    BeyondRangeCase{"1" + kZeros400 + "E-10", HUGE_VAL},
    BeyondRangeCase{"-1" + kZeros400 + "E-10", -HUGE_VAL},
    BeyondRangeCase{"1" + kZeros400 + ".5E-90", HUGE_VAL},
    BeyondRangeCase{"1" + kZeros400 + "E-99999999999999999999", 0.0},
    BeyondRangeCase{"0.1E99999999999999999999", HUGE_VAL},
    BeyondRangeCase{"0.0001E-99999999999999999999", 0.0},
    BeyondRangeCase{"2E-324", 0.0}));

TEST(LeadingNumberValueLimits, ValuesWithinRangeAreReadWhateverTheirForm)
{
    // Many digits or many leading zeros with an exponent that brings the value
    // back into range.
    EXPECT_DOUBLE_EQ(leadingNumberValue("1" + kZeros400 + "E-400"), 1.0);
    // 400 zeros and a one after the point are 1E-401, which the exponent 401 brings back to 1.
    EXPECT_DOUBLE_EQ(leadingNumberValue("0." + kZeros400 + "1E+401"), 1.0);
    EXPECT_DOUBLE_EQ(leadingNumberValue("0." + kZeros330 + "25E+330"), 0.25);
    // A zero stays zero however large its exponent, so a huge exponent alone must not mean
    // infinity.
    EXPECT_EQ(leadingNumberValue("0E99999999999999999999"), 0.0);
    EXPECT_EQ(leadingNumberValue("0." + kZeros400), 0.0);
    EXPECT_GT(leadingNumberValue("1E-310"), 0.0) << "a subnormal value is still a value";
}

struct RoundCase {
    double value;
    int expected;
    friend void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.value; }
};

class ToInt16 : public ::testing::TestWithParam<RoundCase> {};

TEST_P(ToInt16, RoundsHalfToEven)
{
    EXPECT_EQ(toInt16(GetParam().value), GetParam().expected) << GetParam().value;
}

// A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Rounding comes before the range
// check, so -32768.5 becomes -32768 and is accepted.
INSTANTIATE_TEST_SUITE_P(Values, ToInt16, ::testing::Values(
    RoundCase{2.5, 2}, RoundCase{3.5, 4}, RoundCase{-2.5, -2}, RoundCase{0.5, 0},
    RoundCase{1.4999, 1}, RoundCase{1.5001, 2}, RoundCase{32767, 32767},
    RoundCase{32767.4, 32767}, RoundCase{-32768, -32768}, RoundCase{-32768.5, -32768}));

TEST(ToInt16Overflow, RaisesTheOverflowError)
{
    // 32767.5 is a tie whose even neighbour is 32768, one past the range. NaN fails too, though it
    // is neither above nor below a limit.
    for (const double value : {32767.5, 32768.0, -32769.0, 40000.0, HUGE_VAL, -HUGE_VAL, double(NAN)}) {
        try {
            toInt16(value);
            ADD_FAILURE() << "no error for " << value;
        } catch (const RunError& e) {
            EXPECT_EQ(e.number(), ErrorNumber::Overflow) << value;
            EXPECT_EQ(e.description(), "Przepełnienie");
        }
    }
}

struct PairCase {
    const char* text;
    VersionPair expected;
    friend void PrintTo(const PairCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class ReadVersionPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(ReadVersionPair, ReadsMajorMinorAndDots)
{
    const VersionPair pair = readVersionPair(GetParam().text);
    EXPECT_EQ(pair.major, GetParam().expected.major) << GetParam().text;
    EXPECT_EQ(pair.minor, GetParam().expected.minor) << GetParam().text;
    EXPECT_EQ(pair.dotsFound, GetParam().expected.dotsFound) << GetParam().text;
}

// major is what stands before the first period and minor what stands between the first and the
// second. A part whose closing period is missing is -1, so "03.04" gives 3 and -1, while an empty
// part before a period is 0, as in ".5.0.1". The count of periods stops at 2.
INSTANTIATE_TEST_SUITE_P(Texts, ReadVersionPair, ::testing::Values(
    PairCase{"6.1.0.25", {6, 1, 2}},
    PairCase{"10.12.3.4", {10, 12, 2}},
    PairCase{"100.1.2.3", {100, 1, 2}},
    PairCase{"03.04", {3, -1, 1}},
    PairCase{"6", {-1, -1, 0}},
    PairCase{"", {-1, -1, 0}},
    PairCase{".5.0.1", {0, 5, 2}},
    PairCase{"1.03.0010", {1, 3, 2}},
    PairCase{"7.2.0.5|2005-03-07 14:05:09", {7, 2, 2}},
    PairCase{"6.1|2005-03-07 14:05:09", {6, -1, 1}},  // a time stamp holds no period
    PairCase{"-3.-4.", {-3, -4, 2}},
    PairCase{"2.5.0.0", {2, 5, 2}}));

TEST(ReadVersionPairOverflow, AMajorOf40000IsAnOverflow)
{
    // 40000 is above 32767, and either part alone is enough to raise the error.
    EXPECT_THROW(readVersionPair("40000.1.0.0"), RunError);
    EXPECT_THROW(readVersionPair("1.40000.0.0"), RunError);
    // What follows the second period is never read.
    EXPECT_NO_THROW(readVersionPair("1.1.99999.99999"));
}

}  // namespace
}  // namespace updater
