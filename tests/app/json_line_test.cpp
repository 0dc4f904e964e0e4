// The JSON line of the unattended mode: what is escaped and what stays as it is.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "json_line.h"

namespace updater {
namespace {

struct EscapeCase {
    const char* name;
    std::string text;
    // The complete literal, with its surrounding quotes, since jsonString is expected to add them.
    std::string literal;
};

// Names the case in a failure report, where the text itself may hold control characters or broken
// UTF-8.
std::ostream& operator<<(std::ostream& out, const EscapeCase& c) { return out << c.name; }

class JsonStringTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(JsonStringTest, EscapesWhatJsonRequiresAndNothingElse)
{
    EXPECT_EQ(jsonString(GetParam().text), GetParam().literal);
}

// The explicit length 7 keeps the NUL in the middle of the control character case; without it the
// string would end after "z". Each byte that cannot be part of valid UTF-8 becomes one U+FFFD (EF
// BF BD): the overlong C0 AF gives two, the surrogate ED A0 80 three, and a lone C5 at the end
// one. The 7F byte is left alone because JSON demands escapes only below 20 hex.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonStringTest,
    ::testing::Values(
        EscapeCase{"Empty", "", R"("")"},
        EscapeCase{"Plain", "Aktualizacja", R"("Aktualizacja")"},
        EscapeCase{"Quotes", R"(plik "a b")", R"("plik \"a b\"")"},
        EscapeCase{"Backslash", R"(qv_1\info.dat)", R"("qv_1\\info.dat")"},
        EscapeCase{"SlashStays", "/tmp/program/upd", R"("/tmp/program/upd")"},
        EscapeCase{"CrLf", "brak pliku\r\n/tmp/upd/info.dat", R"("brak pliku\r\n/tmp/upd/info.dat")"},
        EscapeCase{"ShortEscapes", "a\tb\bc\fd", R"("a\tb\bc\fd")"},
        EscapeCase{"OtherControlCharacters", std::string("x\x01y\x1fz\0w", 7), R"("x\u0001y\u001fz\u0000w")"},
        EscapeCase{"DeleteStays", "a\x7f", "\"a\x7f\""},
        EscapeCase{"PolishLettersUnescaped", "Zażółć gęślą jaźń ŻÓŁĆ ĘŚĄŹŃ", R"("Zażółć gęślą jaźń ŻÓŁĆ ĘŚĄŹŃ")"},
        EscapeCase{"FourByteCharacterUnescaped", "\xF0\x9F\x93\x81", "\"\xF0\x9F\x93\x81\""},
        // Bytes from a folder or a server reply in another encoding: the
        // line must stay valid UTF-8.
        EscapeCase{"Windows1250ByteReplaced", "Mój\xB9", "\"Mój\xEF\xBF\xBD\""},
        EscapeCase{"TruncatedSequenceReplaced", "a\xC5", "\"a\xEF\xBF\xBD\""},
        EscapeCase{"OverlongSlashReplaced", "a\xC0\xAF", "\"a\xEF\xBF\xBD\xEF\xBF\xBD\""},
        EscapeCase{"SurrogateReplaced", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}),
    [](const ::testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.name); });

TEST(BoxJsonLine, IsOneCompactObjectWithKindTitleAndTextInThatOrder)
{
    // The input holds a real CR and LF, while the raw literals of the expected line hold backslash
    // sequences, so the result stays on one line. Comparing the whole string also fixes the order
    // of the keys and the absence of blanks.
    EXPECT_EQ(boxJsonLine("error", "Aktualizacja oprogramowania",
                          "Aktualizacja niemożliwa, brak pliku\r\n/tmp/Mój \"Program\"/upd/info.dat"),
              R"({"kind":"error","title":"Aktualizacja oprogramowania",)"
              R"("text":"Aktualizacja niemożliwa, brak pliku\r\n/tmp/Mój \"Program\"/upd/info.dat"})");
}

}  // namespace
}  // namespace updater
