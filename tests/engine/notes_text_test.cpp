#include <gtest/gtest.h>

#include "notes_text.h"

namespace updater {
namespace {

TEST(ReleaseNotesText, TakesUtf8AsItIsAndWindows1250OtherwiseWithPlainLineEnds)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Wersja 6.1.0.26\r\n- eksport\r\n", "Wersja 6.1.0.26\n- eksport\n"},
        // UTF-8 with and without a byte order mark.
        {"Zażółć gęślą jaźń\n", "Zażółć gęślą jaźń\n"},
        {"\xEF\xBB\xBFPoprawki błędów", "Poprawki błędów"},
        // The same words written on a Polish Windows machine.
        {"Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1\r\n", "Zażółć gęślą jaźń\n"},
        {"\x8C\x8F\xA3\xA5\xAF", "ŚŹŁĄŻ"},
        // A lone CR ends a line too; a NUL does not end the text.
        {"a\rb", "a\nb"},
        {std::string("a\0b", 3), "a\xEF\xBF\xBD" "b"},
        {"", ""},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(releaseNotesText(bytes), text) << bytes;
}

}  // namespace
}  // namespace updater
