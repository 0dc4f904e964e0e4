/*
 * Covers how a manifest line is split into name, checksum and keys, and which lines are left out.
 * readManifestLine has three outcomes: a filled result, an empty one for a line to skip, and a
 * RunError when a separator stands too far along. localKey builds the same kind of key from a
 * file's own name, version and time, so that the two can be compared as text.
 */
#include <gtest/gtest.h>

#include <string>

#include "manifest_line.h"
#include "run_error.h"

namespace updater {
namespace {

struct LineCase {
    const char* line;  // already upper-cased, as the reader hands it over
    const char* name;
    float checksum;
    const char* lineKey;
    const char* versionText;
    friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }
};

class ReadManifestLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ReadManifestLine, TakesNameChecksumAndKeys)
{
    const auto& c = GetParam();
    const auto line = readManifestLine(c.line);
    // The lines below dereference the result, so an empty one has to stop the test here.
    ASSERT_TRUE(line.has_value()) << c.line;
    EXPECT_EQ(line->name, c.name);
    EXPECT_EQ(line->checksum, c.checksum);
    EXPECT_EQ(line->lineKey, c.lineKey);
    EXPECT_EQ(line->versionText, c.versionText);
}

// The first "|" ends the name and the last one starts the checksum. lineKey is all that stands
// before the last, versionText what lies between the two: "A|B|C|D|E|1234.5" gives "A|B|C|D|E" and
// "B|C|D|E". With a single "|" versionText is empty. Blanks around the name are trimmed from name
// but stay in lineKey, and a checksum that is no number reads as 0.
INSTANTIATE_TEST_SUITE_P(Lines, ReadManifestLine, ::testing::Values(
    LineCase{"KLIENT.EXE|6.1.0.25|2005-03-07 14:05:09|123456", "KLIENT.EXE", 123456,
             "KLIENT.EXE|6.1.0.25|2005-03-07 14:05:09", "6.1.0.25|2005-03-07 14:05:09"},
    LineCase{"  X.DLL  ||2005-03-07 14:05:09|5808", "X.DLL", 5808,
             "  X.DLL  ||2005-03-07 14:05:09", "|2005-03-07 14:05:09"},
    LineCase{"X.DLL|123456", "X.DLL", 123456, "X.DLL", ""},
    LineCase{"A|B|C|D|E|1234.5", "A", 1234.5f, "A|B|C|D|E", "B|C|D|E"},
    LineCase{"A|||1.2345E+07", "A", 12345000, "A||", "|"},
    LineCase{"A|1|2|", "A", 0, "A|1|2", "1|2"},
    LineCase{"A|1|2|BRAK", "A", 0, "A|1|2", "1|2"},
    LineCase{"DATA\\X.DAT|||1", "DATA\\X.DAT", 1, "DATA\\X.DAT||", "|"},
    LineCase{"A..B|||1", "A..B", 1, "A..B||", "|"},
    LineCase{"ŻÓŁW.TXT|||7", "ŻÓŁW.TXT", 7, "ŻÓŁW.TXT||", "|"},
    LineCase{"CENA €.TXT|||7", "CENA €.TXT", 7, "CENA €.TXT||", "|"},
    LineCase{"A\xC2\xA0" "B|||7", "A\xC2\xA0" "B", 7, "A\xC2\xA0" "B||", "|"}));  // a no-break space is no control

class SkippedManifestLine : public ::testing::TestWithParam<std::string> {};

TEST_P(SkippedManifestLine, IsPassedOver)
{
    EXPECT_FALSE(readManifestLine(GetParam()).has_value()) << GetParam();
}

using namespace std::string_literals;

// The s suffix keeps the full length of texts that hold a NUL; as plain C strings they would end
// there and the case would test something else.
INSTANTIATE_TEST_SUITE_P(Lines, SkippedManifestLine, ::testing::Values(
    "KLIENT.EXE 6.1.0.25 2005-03-07"s,
    "   "s,
    "|1.0|2005-03-07 14:05:09|1"s,
    "   |1.0|2005-03-07 14:05:09|1"s,
    "..\\X.DLL|||1"s,
    "../X.DLL|||1"s,
    "A\\..\\X.DLL|||1"s,
    "A/..|||1"s,
    "..|||1"s,
    "\\X.DLL|||1"s,
    "/ETC/PASSWD|||1"s,
    "C:X.DLL|||1"s,
    "C:\\X.DLL|||1"s,
    "X\"Y.DLL|||1"s,
    // Control characters: a name must be a plain file name, whole.
    "KLIENT.EXE\0|6.1.0.25|2005-03-07 14:05:09|1"s,
    "KLIENT\0.EXE|||1"s,
    "\0|||1"s,
    "X\x01.DLL|||1"s,
    "X\tY.DLL|||1"s,
    "X\rY.DLL|||1"s,
    "X\x1B[2JY.DLL|||1"s,
    "X\x1F.DLL|||1"s,
    "X\x7F.DLL|||1"s,
    "DATA\\\x01X.DAT|||1"s,
    "X\xC2\x80Y.DLL|||1"s,   // C1 controls, U+0080 to U+009F
    "X\xC2\x85Y.DLL|||1"s,
    "X\xC2\x9FY.DLL|||1"s,
    // Wildcards: no Windows file carries them.
    "*.DLL|||1"s,
    "*|||1"s,
    "X?.DLL|||1"s,
    "DATA\\*.*|||1"s));
TEST(ManifestLineLimits, ASeparatorBeyondTheLongestPositionIsAnOverflow)
{
    // The first "|" at character 32767 is still fine; at 32768 it is not.
    const std::string fits = std::string(32766, 'A') + "|1";
    EXPECT_TRUE(readManifestLine(fits).has_value());
    // This must be an error and not a skipped line, hence the check for a throw.
    const std::string tooFar = std::string(32767, 'A') + "|1";
    EXPECT_THROW(readManifestLine(tooFar), RunError);
    // Likewise for the last one; characters count, not bytes.
    const std::string lastTooFar = "A|" + std::string(32766, 'B') + "|1";
    // The first "|" is at character 2 and only the last, at 32769, is out of range.
    EXPECT_THROW(readManifestLine(lastTooFar), RunError);
    // Each letter takes two bytes, so the separator follows 65532 bytes but is only character
    // 32767.
    std::string polish;
    for (int i = 0; i < 32766; ++i)
        polish += "Ż";
    EXPECT_TRUE(readManifestLine(polish + "|1").has_value());
}

TEST(LocalKey, MatchesTheLineKeyOfACurrentFile)
{
    EXPECT_EQ(localKey("KLIENT.EXE", "6.1.0.25", "2005-03-07 14:05:09"),
              "KLIENT.EXE|6.1.0.25|2005-03-07 14:05:09");
    EXPECT_EQ(localKey("KLIENT.EXE", "6.1.0.25", "2005-03-07 14:05:09"),
              readManifestLine("KLIENT.EXE|6.1.0.25|2005-03-07 14:05:09|123456")->lineKey);
    // An empty version keeps its place between two separators, as it does in a manifest line.
    EXPECT_EQ(localKey("X.DLL", "", "2005-03-07 14:05:09"), "X.DLL||2005-03-07 14:05:09");
}

}  // namespace
}  // namespace updater
