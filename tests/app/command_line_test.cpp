// The updater's command line: what it asks for, and every line it refuses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "command_line.h"

namespace updater {
namespace {

using ::testing::HasSubstr;

// One line that must parse, with the whole result it must give. The name becomes part of the
// test's name, so it has to be unique in its suite and made of letters, digits or underscores.
struct AcceptedLine {
    const char* name;
    std::vector<std::string> arguments;
    CommandLine expected;
};

// GoogleTest prints a failing parameter through this; without it the struct would be dumped as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const AcceptedLine& c) { return out << c.name; }

// Builds an expected result field by field, so a case does not depend on the defaults of
// CommandLine: the 3 retries of a bare line are spelled out in each case.
CommandLine line(bool help, bool version, bool unattended, int retries, bool check = false)
{
    CommandLine result;
    result.help = help;
    result.version = version;
    result.unattended = unattended;
    result.retries = retries;
    result.check = check;
    return result;
}

class AcceptedCommandLine : public ::testing::TestWithParam<AcceptedLine> {};

// Compares field by field, so a failure names the field that differs. A new field of CommandLine
// needs its own line here and in line().
TEST_P(AcceptedCommandLine, IsReadAsAsked)
{
    const CommandLine got = parseCommandLine(GetParam().arguments);
    const CommandLine& want = GetParam().expected;
    EXPECT_EQ(got.help, want.help);
    EXPECT_EQ(got.version, want.version);
    EXPECT_EQ(got.unattended, want.unattended);
    EXPECT_EQ(got.retries, want.retries);
    EXPECT_EQ(got.check, want.check);
}

// The retry count is given as a separate argument or after "=", before or after --unattended, from
// 0 up to 1000. --check alone turns unattended on as well, and --help lets --retries stand without
// --unattended.
INSTANTIATE_TEST_SUITE_P(
    Lines, AcceptedCommandLine,
    ::testing::Values(
        AcceptedLine{"NothingMeansTheWindow", {}, line(false, false, false, 3)},
        AcceptedLine{"Help", {"--help"}, line(true, false, false, 3)},
        AcceptedLine{"ShortHelp", {"-h"}, line(true, false, false, 3)},
        AcceptedLine{"Version", {"--version"}, line(false, true, false, 3)},
        AcceptedLine{"UnattendedRetriesThreeTimes", {"--unattended"}, line(false, false, true, 3)},
        AcceptedLine{"RetriesAsNextArgument", {"--unattended", "--retries", "1"}, line(false, false, true, 1)},
        AcceptedLine{"RetriesWithEquals", {"--unattended", "--retries=5"}, line(false, false, true, 5)},
        AcceptedLine{"RetriesBeforeUnattended", {"--retries", "2", "--unattended"}, line(false, false, true, 2)},
        AcceptedLine{"ZeroRetriesCancelsAtOnce", {"--unattended", "--retries=0"}, line(false, false, true, 0)},
        AcceptedLine{"MostRetries", {"--unattended", "--retries", "1000"}, line(false, false, true, 1000)},
        AcceptedLine{"HelpWithRetries", {"--help", "--retries", "1"}, line(true, false, false, 1)},
        AcceptedLine{"CheckIsUnattended", {"--check"}, line(false, false, true, 3, true)},
        AcceptedLine{"CheckWithUnattended", {"--unattended", "--check"}, line(false, false, true, 3, true)}),
    [](const ::testing::TestParamInfo<AcceptedLine>& info) { return std::string(info.param.name); });

struct RefusedLine {
    const char* name;
    std::vector<std::string> arguments;
    // Where a value is at fault, the quotes belong to the expected text: an empty argument must
    // show up as "" and not vanish from the message.
    const char* mentions;  // what the message must name
};

std::ostream& operator<<(std::ostream& out, const RefusedLine& c) { return out << c.name; }

class RefusedCommandLine : public ::testing::TestWithParam<RefusedLine> {};

TEST_P(RefusedCommandLine, IsAUsageErrorThatSaysWhy)
{
    try {
        parseCommandLine(GetParam().arguments);
        // FAIL records the failure and returns from the test, so the catch below does not see it.
        // An exception of another type is not caught here either and fails the test.
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_THAT(error.what(), HasSubstr(GetParam().mentions));
    }
}

// 1001 is one past the accepted 1000, and the twenty nines exceed even an unsigned 64-bit integer,
// so the parser has to notice overflow and not wrap into range. A sign is refused even where the
// number would fit, as in "+1". The last two cases are well-formed numbers in the wrong company:
// --retries needs --unattended and does not go with --check.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedCommandLine,
    ::testing::Values(
        RefusedLine{"UnknownOption", {"--unatended"}, "\"--unatended\""},
        RefusedLine{"StrayWord", {"--unattended", "teraz"}, "\"teraz\""},
        RefusedLine{"EmptyArgument", {""}, "\"\""},
        RefusedLine{"RetriesWithoutNumber", {"--unattended", "--retries"}, "--retries"},
        RefusedLine{"RetriesNotANumber", {"--unattended", "--retries", "trzy"}, "\"trzy\""},
        RefusedLine{"RetriesNegative", {"--unattended", "--retries=-1"}, "\"-1\""},
        RefusedLine{"RetriesWithPlus", {"--unattended", "--retries=+1"}, "\"+1\""},
        RefusedLine{"RetriesWithTail", {"--unattended", "--retries", "2x"}, "\"2x\""},
        RefusedLine{"RetriesEmpty", {"--unattended", "--retries="}, "\"\""},
        RefusedLine{"RetriesTooMany", {"--unattended", "--retries", "1001"}, "\"1001\""},
        RefusedLine{"RetriesOverflow", {"--unattended", "--retries", "99999999999999999999"}, "99999999999999999999"},
        RefusedLine{"RetriesWithoutUnattended", {"--retries", "1"}, "--unattended"},
        RefusedLine{"RetriesWithCheck", {"--check", "--retries", "1"}, "--check"}),
    [](const ::testing::TestParamInfo<RefusedLine>& info) { return std::string(info.param.name); });

// lcAll outranks lcMessages, which outranks lang. An empty string counts as unset, so {"", "",
// "en"} falls through to "en" and gives English, while an English lang behind a Polish lcMessages
// still gives Polish. Whatever is not English, "C.UTF-8" and nothing at all included, ends in
// Polish.
TEST(HelpLanguage, IsEnglishOnlyWhereTheLocaleForMessagesIsEnglish)
{
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        HelpLanguage expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, HelpLanguage::Polish},
        {nullptr, nullptr, "pl_PL.UTF-8", HelpLanguage::Polish},
        {nullptr, nullptr, "en_GB.UTF-8", HelpLanguage::English},
        {nullptr, nullptr, "C.UTF-8", HelpLanguage::Polish},
        {nullptr, "pl_PL.UTF-8", "en_US.UTF-8", HelpLanguage::Polish},
        {"en_US.UTF-8", "pl_PL.UTF-8", "pl_PL.UTF-8", HelpLanguage::English},
        {"", "", "en", HelpLanguage::English},
    };
    // The streamed text identifies the failing row; "-" marks a null pointer and so tells it from
    // an empty string.
    for (const Case& c : cases)
        EXPECT_EQ(helpLanguage(c.lcAll, c.lcMessages, c.lang), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
}

TEST(UsageText, SaysEveryOptionAndExitStatusInEitherLanguage)
{
    for (const HelpLanguage language : {HelpLanguage::Polish, HelpLanguage::English}) {
        const std::string text = usageText(language);
        // The blanks around the 3 keep a longer number or a word that contains the digit from
        // satisfying the check.
        for (const char* word : {"--unattended", "--retries", "--check", "--help", "--version", "updater.log",
                                 "UPDATER_PUBLIC_KEYS", " 3 "})
            EXPECT_THAT(text, HasSubstr(word)) << (language == HelpLanguage::English ? "English" : "Polish");
    }
    // One phrase of each language proves that the two texts differ; the loop above would pass if
    // both calls returned the same one.
    EXPECT_THAT(usageText(HelpLanguage::Polish), HasSubstr("Kod wyjścia"));
    EXPECT_THAT(usageText(HelpLanguage::English), HasSubstr("Exit status"));
}

}  // namespace
}  // namespace updater
