// Whole unattended updates by the real program against the real server: a
// successful one and the second run that finds nothing, a refused one, and
// a stop signal in the middle of a download.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ostream>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "throttled_release.h"

namespace updater::e2e {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const std::string kCompletedLine =
    R"({"kind":"information","title":"Aktualizacja oprogramowania","text":"Aktualizacja zakończona"})";

struct FolderCase {
    const char* name;
    const char* folder;
};

std::ostream& operator<<(std::ostream& out, const FolderCase& c) { return out << c.name; }

class SuccessfulUpdate : public UpdaterE2eTest, public ::testing::WithParamInterface<FolderCase> {};

// The archive commands are sent in lower case, local paths included; a folder
// with blanks and capital letters must still receive them.
TEST_P(SuccessfulUpdate, ReplacesTheFilesThenASecondRunFindsNothing)
{
    makeProgramFolder(GetParam().folder);
    prepareUsualUpdate();
    const auto before = programFiles();

    const ProcessOutcome first = runUpdater({"--unattended"});

    EXPECT_EQ(first.exitStatus, 0);
    EXPECT_EQ(first.out, kCompletedLine + "\n");
    EXPECT_THAT(linesStartingWith(first.err, "progress: "),
                ElementsAre("Wyszukiwanie serwera...", "Gotowy do pobrania plików.", "Pobieram pliki konfiguracji...",
                            "Analiza wersji", "Pobieram plik DANE\\WZÓR.TXT", "Pobieram plik KLIENT.EXE",
                            "Pobieram plik POMOC.TXT", "Pobieram plik WERSJE.TXT",
                            "Aktualizuję plik DANE\\WZÓR.TXT", "Aktualizuję plik KLIENT.EXE",
                            "Aktualizuję plik POMOC.TXT", "Aktualizuję plik WERSJE.TXT",
                            "Backup bieżącej wersji ...", "Backup pliku DANE\\WZÓR.TXT", "Backup pliku KLIENT.EXE",
                            "Backup pliku POMOC.TXT", "Backup pliku WERSJE.TXT", "Aktualizacja",
                            "Kasowanie zbędnych plików..."));
    for (const std::string& line : lines(first.err))
        EXPECT_TRUE(line.rfind("progress: ", 0) == 0 || line.rfind("status: ", 0) == 0 ||
                    line.rfind("transfer: ", 0) == 0)
            << "a stray line on standard error: " << line;
    // Each archive's end is told once on a transfer line.
    for (const char* name : {"DANE\\WZÓR.TXT", "KLIENT.EXE", "POMOC.TXT", "WERSJE.TXT"})
        EXPECT_NE(first.err.find(std::string("transfer: ") + name + " "), std::string::npos) << name;

    for (const char* name : {"klient.exe", "pomoc.txt", "wersje.txt", "dane/wzór.txt"})
        EXPECT_TRUE(readProgramFile(name) == readReleaseFile(name)) << name << " differs from the release";
    EXPECT_EQ(readProgramFile("dane/cennik.csv"), before.at("dane/cennik.csv").data);
    EXPECT_THAT(filesBelow("backup"), ElementsAre("klient.exe", "pomoc.txt"));
    EXPECT_TRUE(readProgramFile("backup/klient.exe") == before.at("klient.exe").data) << "backup of the client";
    EXPECT_EQ(readProgramFile("backup/pomoc.txt"), before.at("pomoc.txt").data);
    EXPECT_TRUE(readProgramFile("klient.ex_") == before.at("klient.exe").data) << "underscore copy of the client";
    EXPECT_EQ(readProgramFile("pomoc.tx_"), before.at("pomoc.txt").data);
    EXPECT_THAT(filesBelow("upd"), IsEmpty());
    EXPECT_THAT(filesBelow("temp"), IsEmpty());

    const auto afterFirst = programFiles({"upd"});
    const ProcessOutcome second = runUpdater({"--unattended"});

    EXPECT_EQ(second.exitStatus, 0);
    EXPECT_EQ(second.out, kCompletedLine + "\n");
    EXPECT_THAT(linesStartingWith(second.err, "progress: "),
                ElementsAre("Wyszukiwanie serwera...", "Gotowy do pobrania plików.", "Pobieram pliki konfiguracji...",
                            "Analiza wersji", "Backup bieżącej wersji ...", "Aktualizacja",
                            "Kasowanie zbędnych plików..."))
        << "only the manifest is fetched";
    EXPECT_EQ(programFiles({"upd"}), afterFirst);
}

INSTANTIATE_TEST_SUITE_P(ProgramFolders, SuccessfulUpdate,
                         ::testing::Values(FolderCase{"PlainName", "program"},
                                           FolderCase{"BlanksAndCapitals", "Mój Program Klienta"}),
                         [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

// A file new in the release, in a sub-folder the client does not have yet,
// takes the name of its archive member, the whole relative path as published
// ("raporty/wzór.txt"), as a new file in an existing folder does.
TEST_F(UpdaterE2eTest, ANewFileInANewSubFolderLandsUnderItsArchiveMembersPath)
{
    makeProgramFolder();
    writeProgramClient({6, 1, 0, 25});
    writeReleaseClient({6, 1, 0, 25}, kOldTime);
    writeReleaseFile("raporty/wzór.txt", "Wzór raportu\r\n");
    startServer();
    publishRelease();
    writeSettingsForServer();

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    EXPECT_EQ(outcome.exitStatus, 0);
    EXPECT_EQ(outcome.out, kCompletedLine + "\n");
    EXPECT_EQ(readProgramFile("raporty/wzór.txt"), "Wzór raportu\r\n");
    EXPECT_THAT(filesBelow("."), ElementsAre("klient.exe", "raporty/wzór.txt", "updater", "updater.ini", "updater.lock", "updater.log"));
}

// Every run appends to updater.log: who ran, against which server, what it
// chose and did, and how it ended; never the password.
TEST_F(UpdaterE2eTest, EachRunAppendsWhatItDidToTheLog)
{
    makeProgramFolder();
    prepareUsualUpdate();

    ASSERT_EQ(runUpdater({"--unattended"}).exitStatus, 0);
    ASSERT_EQ(runUpdater({"--unattended"}).exitStatus, 0);

    const std::string log = readProgramFile("updater.log");
    const auto entries = lines(log);
    std::vector<std::string> texts;
    for (const std::string& entry : entries)
        texts.push_back(entry.size() > 20 ? entry.substr(20) : entry);  // without the time
    const std::string start = "Start: updater 1.3.10, bez okna (--unattended), serwer 127.0.0.1:" +
                              std::to_string(server_->port()) + ", użytkownik Skarvel";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), start), 2) << log;
    for (const std::string& line : {std::string("Wybrany plik KLIENT.EXE: wersja lokalna \"6.1.0.25\", nowa wersja \"6.1.0.26\""),
                                    "Kopia zapasowa: " + program_ + "/backup/klient.exe",
                                    "Zainstalowano: " + program_ + "/klient.exe",
                                    std::string("Komunikat (informacja, Aktualizacja oprogramowania): Aktualizacja zakończona"),
                                    std::string("Koniec: kod wyjścia 0")})
        EXPECT_THAT(texts, Contains(line)) << log;
    EXPECT_EQ(entries.front().substr(4, 1), "-") << "each line starts with its time";
}

TEST_F(UpdaterE2eTest, AMajorVersionChangeIsRefusedWithTheExactTextAndTouchesNothing)
{
    makeProgramFolder();
    writeProgramClient({6, 1, 0, 25});
    writeProgramFile("pomoc.txt", "stara pomoc");
    writeReleaseClient({7, 2, 0, 1});
    writeReleaseFile("pomoc.txt", "nowa pomoc");
    startServer();
    publishRelease();
    writeSettingsForServer();
    const auto before = programFiles();

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out,
              R"({"kind":"error","title":"Aktualizacja oprogramowania","text":"Aktualizacja niemożliwa, )"
              R"(zbyt duża zmiana wersji programu.\r\nAktualizacja do wersji 7.2.0 możliwa tylko programem )"
              R"(instalacyjnym"})"
              "\n");
    EXPECT_THAT(linesStartingWith(outcome.err, "progress: "),
                ElementsAre("Wyszukiwanie serwera...", "Gotowy do pobrania plików.", "Pobieram pliki konfiguracji...",
                            "Analiza wersji"));
    EXPECT_EQ(programFiles(), before);
    EXPECT_THAT(filesBelow("backup"), IsEmpty());
}

// An administrator's script that stops reading (`updater --unattended | head -1`)
// must not stop the update half-way: the output is passed over, the update
// completes.
TEST_F(UpdaterE2eTest, OutputThatNobodyReadsDoesNotStopTheUpdate)
{
    makeProgramFolder();
    prepareUsualUpdate();

    const auto process = startUpdater({"--unattended"});
    process->closeOutputs();
    const ProcessOutcome outcome = finish(*process);

    EXPECT_EQ(outcome.exitStatus, 0);
    for (const char* name : {"klient.exe", "pomoc.txt", "wersje.txt", "dane/wzór.txt"})
        EXPECT_TRUE(readProgramFile(name) == readReleaseFile(name)) << name << " differs from the release";
}

class StopSignal : public UpdaterE2eTest, public ::testing::WithParamInterface<int> {};

// The signal acts as the window's close command: the download stops at once,
// the program ends with status 1 and its files stay as they were.
TEST_P(StopSignal, DuringAThrottledDownloadEndsPromptlyAndLosesNothing)
{
    makeProgramFolder();
    writeProgramClient({6, 1, 0, 25});
    writeReleaseClient({6, 1, 0, 26});
    // The archive takes half a minute at this rate.
    const test::ThrottledBigFile big{1024 * 1024, 11, 32 * 1024};
    big.writeOld(program_);
    big.writeNew(release_);
    startServer(big.serverOptions());
    publishRelease();
    writeSettingsForServer();
    const auto before = programFiles();

    const auto process = startUpdater({"--unattended"});
    const bool receiving = process->waitFor(
        [](const std::string&, const std::string& err) {
            const auto download = err.find("progress: Pobieram plik DUZY.BIN\n");
            return download != std::string::npos &&
                   err.find("status: Otrzymuję odpowiedz\n", download) != std::string::npos;
        },
        kRunLimit);
    ASSERT_TRUE(receiving) << "the download never started; standard error:\n" << process->err();
    process->sendSignal(GetParam());
    // Far less than the rest of the download would take.
    const ProcessOutcome outcome = finish(*process, std::chrono::seconds(8));

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, "") << "the close shows no box";
    EXPECT_EQ(programFiles(), before);
    EXPECT_THAT(filesBelow("upd"), ElementsAre("info.dat")) << "a partial archive was left";
    EXPECT_THAT(filesBelow("backup"), IsEmpty());
}

// The server takes the connection and never greets, with a minute's time-out:
// the signal ends the program at once, as the close command does.
TEST_P(StopSignal, WhileConnectingToASilentServerEndsAtOnce)
{
    makeProgramFolder();
    writeProgramClient({6, 1, 0, 25});
    testing::FtpServerOptions options;
    options.silent = true;
    startServer(options);
    writeSettings("[connection]\nhost = 127.0.0.1\nport = " + std::to_string(server_->port()) +
                  "\npassword = " + kPassword + "\ntimeout = 60\n");
    const auto before = programFiles();

    const auto process = startUpdater({"--unattended"});
    const bool connecting = process->waitFor(
        [](const std::string&, const std::string& err) {
            return err.find("status: Nawiązuje połączenie\n") != std::string::npos;
        },
        kRunLimit);
    ASSERT_TRUE(connecting) << "the connection attempt was never shown; standard error:\n" << process->err();
    const auto signalled = std::chrono::steady_clock::now();
    process->sendSignal(GetParam());
    const ProcessOutcome outcome = finish(*process, std::chrono::seconds(2));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);

    EXPECT_LT(took.count(), 2000) << "the updater ended " << took.count() << " ms after the signal";
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, "") << "the close shows no box";
    EXPECT_EQ(programFiles(), before);
    EXPECT_THAT(filesBelow("upd"), IsEmpty()) << "the update run started";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTERM ? "Term" : "Interrupt");
                         });

}  // namespace
}  // namespace updater::e2e
