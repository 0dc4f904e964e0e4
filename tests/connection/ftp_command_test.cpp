/*
 * Checks how the text of a DIR or GET command is taken apart, how a command handed over in parts
 * is held to the same rules, and how a remote path becomes the path of a URL. parseFtpCommand
 * starts from text and checkedFtpCommand from a filled FtpCommand; both turn backslashes of the
 * remote path into slashes and raise a RunError for bad input. formatFtpCommand leads back to
 * text, which ties the two together in a round trip. encodeRemotePath is tested on its own, since
 * its result depends on the verb too.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ftp_command.h"
#include "run_error.h"

namespace updater {
namespace {

// A command text and the parts expected from it. For DIR the local path is expected to be empty.
struct ParseCase {
    const char* text;
    FtpCommand::Verb verb;
    const char* remote;
    const char* local;
};

std::ostream& operator<<(std::ostream& out, const ParseCase& c)
{
    return out << c.text;
}

class ParseCommand : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommand, TakesTheCommandApart)
{
    const ParseCase& c = GetParam();
    const FtpCommand command = parseFtpCommand(c.text);
    EXPECT_EQ(command.verb, c.verb) << c.text;
    EXPECT_EQ(command.remotePath, c.remote) << c.text;
    EXPECT_EQ(command.localPath, c.local) << c.text;
}

// The verb counts in any case, a bare DIR leaves the remote path empty, and extra blanks around
// the parts vanish. Quotes around the local path are dropped while blanks inside it stay; without
// blanks it may also come unquoted. Backslashes change in the remote path: "qv_1\sub\" becomes
// "qv_1/sub/".
INSTANTIATE_TEST_SUITE_P(
    Commands, ParseCommand,
    ::testing::Values(
        ParseCase{"DIR qv_1/", FtpCommand::Verb::Dir, "qv_1/", ""},
        ParseCase{"dir qv_1", FtpCommand::Verb::Dir, "qv_1", ""},
        ParseCase{"DIR", FtpCommand::Verb::Dir, "", ""},
        ParseCase{"DiR qv_1\\sub\\", FtpCommand::Verb::Dir, "qv_1/sub/", ""},
        ParseCase{"GET qv_1/info.dat \"/opt/Prog/upd/info.dat\"", FtpCommand::Verb::Get, "qv_1/info.dat",
                  "/opt/Prog/upd/info.dat"},
        ParseCase{"get qv_1/klient.exe.zip \"/opt/prog/upd/klient.exe.zip\"", FtpCommand::Verb::Get,
                  "qv_1/klient.exe.zip", "/opt/prog/upd/klient.exe.zip"},
        ParseCase{"GET qv_1/a.zip \"/home/jan kowalski/Mój program/upd/a.zip\"", FtpCommand::Verb::Get, "qv_1/a.zip",
                  "/home/jan kowalski/Mój program/upd/a.zip"},
        ParseCase{"GET qv_1\\data\\x.dat.zip \"/p/upd/x.zip\"", FtpCommand::Verb::Get, "qv_1/data/x.dat.zip",
                  "/p/upd/x.zip"},
        ParseCase{"  GET   qv_1/a.zip   \"/p/a.zip\"  ", FtpCommand::Verb::Get, "qv_1/a.zip", "/p/a.zip"},
        ParseCase{"GET qv_1/a.zip /p/a.zip", FtpCommand::Verb::Get, "qv_1/a.zip", "/p/a.zip"}));

class RejectCommand : public ::testing::TestWithParam<const char*> {};

TEST_P(RejectCommand, RaisesARunErrorNamingTheText)
{
    try {
        parseFtpCommand(GetParam());
        // Reached only when nothing was thrown. An exception of another type is not caught below
        // and fails the test as well.
        FAIL() << "accepted: " << GetParam();
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::TransferFailed);
        EXPECT_NE(error.description().find("nieprawidłowe polecenie"), std::string::npos) << error.description();
    }
}

// DIRX shows that a verb must match as a whole, not by its first letters. Other rows lack a path,
// leave a quote open, or ask to GET a folder. Line breaks are refused because FTP ends a command
// at CR LF, so the rest of the path would reach the server as a second command.
INSTANTIATE_TEST_SUITE_P(Commands, RejectCommand,
                         ::testing::Values("", "PUT a \"b\"", "DIRX a", "LS qv_1/", "GET", "GET qv_1/a.zip",
                                           "GET \"/p/a.zip\"", "GET qv_1/a.zip \"/p/a.zip", "GET qv_1/ \"/p/a\"",
                                           "GET qv_1/a.zip \"\"", "DIR qv_1/\r\nDELE x",
                                           "GET qv_1/a\nb \"/p/a\""));

// The update run's requests arrive in parts: they pass the same checks.
TEST(CheckedFtpCommand, NormalisesTheRemotePathAndRejectsWhatATextWouldNotPass)
{
    // Only the remote path has its backslashes turned; the local path keeps its exact spelling,
    // capitals included.
    const FtpCommand get = checkedFtpCommand({FtpCommand::Verb::Get, "qv_1\\dane\\x.dat.zip", "/p/upd/DANE/x.dat.zip"});
    EXPECT_EQ(get.remotePath, "qv_1/dane/x.dat.zip");
    EXPECT_EQ(get.localPath, "/p/upd/DANE/x.dat.zip");
    EXPECT_EQ(formatFtpCommand(get), "GET qv_1/dane/x.dat.zip \"/p/upd/DANE/x.dat.zip\"");
    // Formatting and parsing again must give back the same local path, so the quotes that
    // formatFtpCommand adds have to be the ones the parser removes.
    EXPECT_EQ(parseFtpCommand(formatFtpCommand(get)).localPath, get.localPath);
    EXPECT_EQ(checkedFtpCommand({FtpCommand::Verb::Dir, "qv_1/", ""}).remotePath, "qv_1/");
    EXPECT_EQ(checkedFtpCommand({FtpCommand::Verb::Get, "qv_1/a.zip", "/home/jan/\"Mój\" program/upd/a.zip"}).localPath,
              "/home/jan/\"Mój\" program/upd/a.zip")
        << "a folder named with quotation marks is a folder like any other";

    // No quoting can go wrong here, so the rows cover empty paths, a GET of a folder and line
    // breaks in the remote path.
    const std::vector<FtpCommand> rejected = {
        {FtpCommand::Verb::Get, "", "/p/a"},
        {FtpCommand::Verb::Get, "qv_1/", "/p/a"},
        {FtpCommand::Verb::Get, "qv_1/a.zip", ""},
        {FtpCommand::Verb::Get, "qv_1/a\r\nDELE b", "/p/a"},
        {FtpCommand::Verb::Dir, "qv_1/\r\nDELE x", ""},
    };
    for (const FtpCommand& command : rejected) {
        try {
            checkedFtpCommand(command);
            // ADD_FAILURE does not leave the test, so the remaining commands are still tried after
            // one was wrongly accepted.
            ADD_FAILURE() << "accepted: " << formatFtpCommand(command);
        } catch (const RunError& error) {
            EXPECT_EQ(error.number(), ErrorNumber::TransferFailed);
            EXPECT_NE(error.description().find("nieprawidłowe polecenie"), std::string::npos) << error.description();
        }
    }
}

// The verb belongs to the row because a DIR path must end in a slash: "qv_1" becomes "/qv_1/".
struct EncodeCase {
    const char* remote;
    FtpCommand::Verb verb;
    const char* encoded;
};

std::ostream& operator<<(std::ostream& out, const EncodeCase& c)
{
    return out << c.remote;
}

class EncodeRemotePath : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeRemotePath, EncodesEachSegment)
{
    EXPECT_EQ(encodeRemotePath(GetParam().remote, GetParam().verb), GetParam().encoded);
}

// Slashes between segments stay, other reserved characters are escaped: an open # or ? would end
// the path in a URL, and a bare % would read as the start of an escape. Letters outside ASCII are
// escaped byte by byte in UTF-8, so "ż" gives %C5%BC. A leading slash is put before the path even
// if it has one; the resulting "//abs" is how curl tells an absolute FTP path from one relative to
// the login folder.
INSTANTIATE_TEST_SUITE_P(
    Paths, EncodeRemotePath,
    ::testing::Values(EncodeCase{"qv_1/info.dat", FtpCommand::Verb::Get, "/qv_1/info.dat"},
                      EncodeCase{"qv_1/", FtpCommand::Verb::Dir, "/qv_1/"},
                      EncodeCase{"qv_1", FtpCommand::Verb::Dir, "/qv_1/"},
                      EncodeCase{"", FtpCommand::Verb::Dir, "/"},
                      EncodeCase{"qv_1/my file#1?.zip", FtpCommand::Verb::Get, "/qv_1/my%20file%231%3F.zip"},
                      EncodeCase{"qv_1/żółw.zip", FtpCommand::Verb::Get, "/qv_1/%C5%BC%C3%B3%C5%82w.zip"},
                      EncodeCase{"qv_1/100%.zip", FtpCommand::Verb::Get, "/qv_1/100%25.zip"},
                      EncodeCase{"/abs/a~b-c.zip", FtpCommand::Verb::Get, "//abs/a~b-c.zip"}));

}  // namespace
}  // namespace updater
