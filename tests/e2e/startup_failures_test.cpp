// The updater ends before any update: a server out of reach, bad settings and
// bad command lines, each with its exit status and report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace updater::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Runs the real updater in a prepared program folder and checks how it ends when no update can
// start. Set-up comes first, then one run to its end, then checks on exit status, standard output
// and standard error. An unreachable server and a damaged journal give status 1 with a JSON error
// line on standard output. Bad settings and bad command lines give status 2, with standard output
// empty and the reason on standard error. The version query is the one run here that succeeds.
TEST_F(UpdaterE2eTest, AServerOutOfReachShowsTheHostBoxAndEndsWithStatusOne)
{
    makeProgramFolder();
    writeProgramClient({6, 1, 0, 25});
    writeSettingsForServer(testing::closedLoopbackPort());
    // Taken after the last set-up write and before the run, so a later difference can only come
    // from the run.
    const auto before = programFiles();

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    EXPECT_EQ(outcome.exitStatus, 1);
    // The raw literal keeps the JSON quotes unescaped; the line end needs an ordinary literal,
    // since "\n" inside a raw one would be a backslash and an n.
    EXPECT_EQ(outcome.out,
              R"({"kind":"error","title":"Aktualizacja oprogramowania","text":"Brak połączenie z komputerem hosta"})"
              "\n");
    // ElementsAre matches the whole list, so a second progress line, from any step after the
    // server search, fails the test.
    EXPECT_THAT(linesStartingWith(outcome.err, "progress: "), ::testing::ElementsAre("Wyszukiwanie serwera..."));
    EXPECT_EQ(programFiles(), before);
    EXPECT_FALSE(std::filesystem::exists(program_ + "/upd")) << "the update run started";
}

// A journal that cannot be read stops the program before anything else:
// nothing is guessed, the journal stays for whoever repairs the folder.
TEST_F(UpdaterE2eTest, ADamagedJournalStopsTheStartAndStays)
{
    makeProgramFolder();
    writeProgramClient({6, 1, 0, 25});
    writeSettingsForServer(testing::closedLoopbackPort());
    // The entry's first path, ../klient.exe, climbs out of the program folder; the run must report
    // this journal as damaged.
    writeProgramFile("updater.journal", "updater-journal 1\nphase backup\nentry 1 ../klient.exe upd/x backup/x\nend 1\n");
    const auto before = programFiles();

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    EXPECT_EQ(outcome.exitStatus, 1);
    // The doubled backslashes pass the JSON escapes \r\n as four characters, not as a real line
    // break.
    EXPECT_EQ(outcome.out, boxLine("error", "Aktualizacja oprogramowania",
                                   "Aktualizacja niemożliwa, nie można przywrócić plików przerwanej aktualizacji\\r\\n" +
                                       program_) + "\n");
    EXPECT_THAT(outcome.err, HasSubstr("detail: "));
    EXPECT_THAT(outcome.err, HasSubstr("dziennik aktualizacji jest uszkodzony"));
    // With the same closed port, the test above gets one progress line for the server search; none
    // here shows that the journal is checked before that search.
    EXPECT_EQ(linesStartingWith(outcome.err, "progress: ").size(), 0u) << "nothing after the refusal";
    EXPECT_EQ(programFiles(), before);
}

struct BadSettingsCase {
    const char* name;
    const char* connection;  // the [connection] section after its header and password
    const char* key;         // what the message names besides the file
};

// GoogleTest prints parameters through this operator, so a failure shows the case's name instead
// of the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const BadSettingsCase& c) { return out << c.name; }

// The fixture is already a GoogleTest test class, so only WithParamInterface is added;
// TestWithParam would bring in a second Test base.
class BadSettings : public UpdaterE2eTest, public ::testing::WithParamInterface<BadSettingsCase> {};

TEST_P(BadSettings, EndWithStatusTwoAndALineNamingTheFileAndTheKey)
{
    makeProgramFolder();
    writeProgramClient({6, 1, 0, 25});
    // The case's lines follow the password directly and so fall in the same section: for
    // MissingHost the file reads [connection], password, port, user.
    writeSettings(std::string("[connection]\npassword = ") + kPassword + "\n" + GetParam().connection);

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.out, "") << "no JSON line";
    const auto errLines = lines(outcome.err);
    // An assertion that ends the test, because errLines[0] below would be out of range if nothing
    // was printed.
    ASSERT_EQ(errLines.size(), 1u) << outcome.err;
    EXPECT_THAT(errLines[0], HasSubstr(program_ + "/updater.ini"));
    EXPECT_THAT(errLines[0], HasSubstr(GetParam().key));
    EXPECT_FALSE(std::filesystem::exists(program_ + "/upd")) << "the update run started";
}

// 65536 is one above the largest 16-bit port, 65535, so it parses as a number and fails only on
// range. The lambda makes the case name part of the test name, so names must be unique and hold no
// blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Files, BadSettings,
    ::testing::Values(BadSettingsCase{"MissingHost", "port = 21\nuser = klient\n", "host"},
                      BadSettingsCase{"PortNotANumber", "host = 127.0.0.1\nport = ftp\n", "port"},
                      BadSettingsCase{"PortOutOfRange", "host = 127.0.0.1\nport = 65536\n", "port"}),
    [](const ::testing::TestParamInfo<BadSettingsCase>& info) { return std::string(info.param.name); });

struct BadLineCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* mentions;
};

std::ostream& operator<<(std::ostream& out, const BadLineCase& c) { return out << c.name; }

class BadCommandLine : public UpdaterE2eTest, public ::testing::WithParamInterface<BadLineCase> {};

// Refused before anything else, in unattended mode or not, so no display and
// no settings are needed to hear about it.
TEST_P(BadCommandLine, EndsWithStatusTwoAndSaysWhy)
{
    makeProgramFolder();

    const ProcessOutcome outcome = runUpdater(GetParam().arguments);

    EXPECT_EQ(outcome.exitStatus, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_THAT(outcome.err, HasSubstr(GetParam().mentions));
    EXPECT_THAT(outcome.err, HasSubstr("updater --help"));
}

// Where a value or option is quoted back, the expected text includes the quotation marks.
// "--retries=1" is well formed and is refused only because --unattended is absent, so the message
// must name an option that was not given.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadCommandLine,
    ::testing::Values(BadLineCase{"UnknownOption", {"--unattended", "--cichy"}, "\"--cichy\""},
                      BadLineCase{"RetriesNotANumber", {"--unattended", "--retries", "kilka"}, "\"kilka\""},
                      BadLineCase{"RetriesWithoutNumber", {"--unattended", "--retries"}, "--retries"},
                      BadLineCase{"RetriesWithoutUnattended", {"--retries=1"}, "--unattended"}),
    [](const ::testing::TestParamInfo<BadLineCase>& info) { return std::string(info.param.name); });

// The version is compared as a whole, so this literal must change with the program's version, as
// must the one in the log test's expected start line.
TEST_F(UpdaterE2eTest, VersionIsPrintedWithoutSettings)
{
    makeProgramFolder();

    const ProcessOutcome outcome = runUpdater({"--version"});

    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.out, "1.3.10\n");
    EXPECT_EQ(outcome.err, "");
}

}  // namespace
}  // namespace updater::e2e
