// The package for software makers (packaging/windows/make-package, which
// scripts/windows --package runs), made from this Windows build's programs
// and used as a maker uses it: its updater.exe beside klient.exe with its
// sample updater.ini filled in, run from a .cmd file with "start /wait" as
// its texts advise.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "file_content.h"
#include "windows_fixture.h"

namespace updater::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kFolder = std::string("updater-windows-") + UPDATER_VERSION;

class WindowsPackage : public WindowsUpdaterTest {
protected:
    // Makes the package into the temporary root and unpacks it there;
    // returns make-package's outcome.
    ProcessOutcome makeAndUnpack()
    {
        std::vector<std::string> arguments{"--version", UPDATER_VERSION, "--updater", WINDOWS_UPDATER, "--out",
                                           root_ + "/out"};
        if (fs::exists(WINDOWS_MKRELEASE)) {
            arguments.push_back("--mkrelease");
            arguments.push_back(WINDOWS_MKRELEASE);
        }
        UpdaterProcess make(MAKE_PACKAGE, arguments, cleanEnvironment());
        const ProcessOutcome made = make.finish(std::chrono::seconds(60));
        EXPECT_EQ(made.exitStatus, 0) << made.err;
        UpdaterProcess unzip("/usr/bin/unzip", {"-q", zip(), "-d", root_ + "/unpacked"}, cleanEnvironment());
        const ProcessOutcome unpacked = unzip.finish(std::chrono::seconds(60));
        EXPECT_EQ(unpacked.exitStatus, 0) << unpacked.out << unpacked.err;
        return made;
    }

    std::string zip() const { return root_ + "/out/" + kFolder + ".zip"; }
    std::string packaged(const std::string& name) const { return root_ + "/unpacked/" + kFolder + "/" + name; }

    // The sample updater.ini as a maker fills it in for the test server:
    // only the values change, its comments and layout stay.
    std::string filledInSample(const std::string& password) const
    {
        std::string text = test::readFile(packaged("updater.ini"));
        const auto replace = [&text](const std::string& line, const std::string& by) {
            const auto at = text.find(line + "\r\n");
            ASSERT_NE(at, std::string::npos) << "the sample has no line \"" << line << "\"";
            text.replace(at, line.size(), by);
        };
        replace("host = aktualizacje.example.com", "host = 127.0.0.1");
        replace("port = 21", "port = " + std::to_string(server_->port()));
        replace("password =", "password = " + password);
        // The test server speaks plain FTP.
        replace("tls = require", "tls = try");
        return text;
    }

    // Runs the updater unattended from a .cmd file through "start /wait"
    // and returns the file's exit status, the updater's.
    int runFromCmdFile()
    {
        const std::string script = program_ + "/aktualizuj.cmd";
        test::writeFile(script, "@echo off\r\nstart \"\" /wait \"" + windowsPath(program_ + "/updater.exe") +
                                    "\" --unattended\r\nexit /b %ERRORLEVEL%\r\n");
        UpdaterProcess cmd(WINE_LOADER, {"cmd", "/c", windowsPath(script)}, cleanEnvironment());
        const ProcessOutcome outcome = finish(cmd, std::chrono::seconds(60));
        return outcome.exitStatus;
    }
};

TEST_F(WindowsPackage, HoldsTheProgramsTheSampleSettingsAndTheTextsForNotepad)
{
    const ProcessOutcome made = makeAndUnpack();

    ASSERT_FALSE(lines(made.out).empty()) << made.err;
    EXPECT_EQ(lines(made.out).back(), zip()) << "the zip's path is not the last line";
    EXPECT_TRUE(test::readFile(packaged("updater.exe")) == test::readFile(WINDOWS_UPDATER)) << "updater.exe differs";
    if (fs::exists(WINDOWS_MKRELEASE)) {
        EXPECT_TRUE(test::readFile(packaged("mkrelease.exe")) == test::readFile(WINDOWS_MKRELEASE));
    } else {
        EXPECT_FALSE(fs::exists(packaged("mkrelease.exe")));
        EXPECT_THAT(made.err, HasSubstr("no mkrelease.exe")) << "its absence is not told";
    }
    for (const char* name : {"updater.ini", "CZYTAJ.txt", "README.txt"}) {
        SCOPED_TRACE(name);
        const std::string text = test::readFile(packaged(name));
        EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u) << "no UTF-8 byte order mark";
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << "a line end without CR at byte " << at;
        EXPECT_THAT(text, Not(HasSubstr("@VERSION@")));
    }
    EXPECT_THAT(test::readFile(packaged("README.txt")), HasSubstr("version " UPDATER_VERSION "\r\n"));
    EXPECT_THAT(test::readFile(packaged("CZYTAJ.txt")), HasSubstr("wersja " UPDATER_VERSION "\r\n"));
}

// The updater of the package with the sample filled in: "start /wait" hands
// on its exit status, 0 for the completed update and 1 for a refused login.
TEST_F(WindowsPackage, ItsUpdaterWithTheSampleFilledInRunsFromACmdFile)
{
    makeAndUnpack();
    binary_ = packaged("updater.exe");
    makeProgramFolder("Program Klienta");
    writeUsualFiles();
    startServer();
    publishRelease();
    test::writeFile(program_ + "/updater.ini", filledInSample(kPassword));

    EXPECT_EQ(runFromCmdFile(), 0);
    expectUsualUpdateDone();
    EXPECT_THAT(readProgramFile("updater.log"), HasSubstr("Koniec: kod wyjścia 0"));

    test::writeFile(program_ + "/updater.ini", filledInSample("Zle-Haslo-77"));
    EXPECT_EQ(runFromCmdFile(), 1);
    EXPECT_THAT(readProgramFile("updater.log"), HasSubstr("Koniec: kod wyjścia 1"));
}

}  // namespace
}  // namespace updater::e2e
