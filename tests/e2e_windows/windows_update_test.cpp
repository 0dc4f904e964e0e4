// updater.exe, the Windows build, run unattended under wine against the real
// test server: a whole update and the run after it, a signed release, a file
// held by a running program and answered by Retry, a kill in the middle of
// the apply and the recovery at the next start, the updater replacing its
// own file, and Ctrl+C while it connects.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include <signal.h>

#include "ed25519.h"
#include "file_content.h"
#include "publisher.h"
#include "release_signing.h"
#include "signature_verifier.h"
#include "windows_fixture.h"

namespace updater::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kTitle = "Aktualizacja oprogramowania";
const std::string kCompletedLine =
    R"({"kind":"information","title":"Aktualizacja oprogramowania","text":"Aktualizacja zakończona"})";

class WindowsUpdate : public WindowsUpdaterTest {};

TEST_F(WindowsUpdate, ReplacesTheFilesThenASecondRunFindsNothing)
{
    makeProgramFolder("Program Klienta");
    prepareUsualUpdate();
    const auto before = programFiles();

    const ProcessOutcome first = runUpdater({"--unattended"});

    EXPECT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_EQ(first.out, kCompletedLine + "\n");
    for (const std::string& line : lines(first.err))
        EXPECT_TRUE(line.rfind("progress: ", 0) == 0 || line.rfind("status: ", 0) == 0 ||
                    line.rfind("transfer: ", 0) == 0)
            << "a stray line on standard error: " << line;
    expectUsualUpdateDone();
    EXPECT_EQ(readProgramFile("dane/cennik.csv"), before.at("dane/cennik.csv").data);
    EXPECT_TRUE(readProgramFile("backup/klient.exe") == before.at("klient.exe").data) << "backup of the client";
    EXPECT_TRUE(readProgramFile("klient.ex_") == before.at("klient.exe").data) << "underscore copy of the client";
    EXPECT_TRUE(fs::exists(program_ + "/dane/wzór.txt")) << "a Polish name in a new sub-folder";
    EXPECT_THAT(readProgramFile("updater.log"), HasSubstr("Koniec: kod wyjścia 0"));

    // The files carry their release times: the next run finds nothing, in
    // either time zone season (the client is of January, the notes of July).
    const auto afterFirst = programFiles({"upd"});
    const ProcessOutcome second = runUpdater({"--unattended"});
    EXPECT_EQ(second.exitStatus, 0) << second.err;
    EXPECT_EQ(second.out, kCompletedLine + "\n");
    EXPECT_THAT(linesStartingWith(second.err, "progress: Pobieram plik "), IsEmpty()) << "a file was selected again";
    EXPECT_EQ(programFiles({"upd", "backup"}), [&] {
        auto files = afterFirst;
        std::erase_if(files, [](const auto& file) { return file.first.rfind("backup/", 0) == 0; });
        return files;
    }()) << "the second run changed the program";
}

// A staging folder that cannot be emptied (another program holds a file of
// it open) ends the run with the "Błąd" box, naming the file as Windows
// users read its path.
TEST_F(WindowsUpdate, AStagingFileHeldOpenIsReportedWithItsWindowsPath)
{
    makeProgramFolder();
    prepareUsualUpdate();
    writeProgramFile("upd/info.dat", "stary");
    const auto holder = holdProgramFile("upd/info.dat", 30);

    const ProcessOutcome outcome = runUpdater({"--unattended"});

    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_THAT(outcome.out, HasSubstr(R"({"kind":"error","title":"Błąd","text":")"));
    EXPECT_THAT(outcome.out, HasSubstr(jsonEscaped(windowsPath(program_ + "/upd/info.dat"))));
}

class SignedWindowsUpdate : public WindowsUpdaterTest {};

TEST_F(SignedWindowsUpdate, InstallsWhatTheMakerSignedAndRefusesAChangedArchive)
{
    const std::string pem = Ed25519PrivateKey::generate().toPem();
    makeProgramFolder();
    writeUsualFiles();
    startServer();
    writeSettings("[connection]\nhost = 127.0.0.1\nport = " + std::to_string(server_->port()) +
                  "\nuser = Skarvel\npassword = " + std::string(kPassword) + "\ntimeout = 5\n[security]\npublic_keys = " +
                  publicKeyToBase64(Ed25519PrivateKey::fromPem(pem).publicKey()) + "\n");
    ReleaseSigning signing{Ed25519PrivateKey::fromPem(pem), 20261201120000, std::nullopt};
    std::ostringstream log;
    updater::publishRelease(release_, server_->home(), log, &signing);

    // An archive changed after signing is refused, and nothing changes.
    const std::string archive = server_->home() + "/qv_1/pomoc.txt.zip";
    const std::string signedArchive = test::readFile(archive);
    server_->putFile("qv_1/pomoc.txt.zip", signedArchive.substr(0, signedArchive.size() - 1) + "!");
    const auto before = programFiles({"upd"});
    const ProcessOutcome refused = runUpdater({"--unattended"});
    EXPECT_EQ(refused.exitStatus, 1) << refused.err;
    EXPECT_THAT(refused.out, HasSubstr(R"({"kind":"error","title":"Błąd","text":"Plik pomoc.txt.zip nie zgadza się z podpisem wydania)"));
    EXPECT_EQ(programFiles({"upd"}), before) << "a refused release changed the program folder";

    server_->putFile("qv_1/pomoc.txt.zip", signedArchive);
    const ProcessOutcome outcome = runUpdater({"--unattended"});
    EXPECT_EQ(outcome.exitStatus, 0) << outcome.err;
    EXPECT_EQ(outcome.out, kCompletedLine + "\n");
    expectUsualUpdateDone();
    EXPECT_EQ(readProgramFile("updater.state"), "release-sequence 20261201120000\n");
}

class HeldFile : public WindowsUpdaterTest {
protected:
    std::string promptLine() const
    {
        return boxLine("question", kTitle,
                       "Uwaga: brak dostępu do pliku " + jsonEscaped(windowsPath(program_ + "/KLIENT.EXE")));
    }
};

// The client is running: Windows refuses to delete its file. The access
// prompt comes, Retry is answered, and once the client has ended the update
// completes.
TEST_F(HeldFile, TheAccessPromptIsAnsweredByRetryUntilTheProgramEnds)
{
    makeProgramFolder();
    prepareUsualUpdate();
    // The client ends only once the prompt has come: a fixed holding time
    // could run out before a slow start reaches the apply.
    auto holder = holdProgramFile("klient.exe", 120);

    const auto process = startUpdater({"--unattended", "--retries", "30"});
    const bool prompted = process->waitFor(
        [](const std::string& out, const std::string&) { return out.find("Uwaga: brak dostępu do pliku") != std::string::npos; },
        std::chrono::seconds(60));
    holder->sendSignal(SIGKILL);
    holder->finish(std::chrono::seconds(20));
    const ProcessOutcome outcome = finish(*process, std::chrono::seconds(60));
    ASSERT_TRUE(prompted) << "no access prompt came:\n" << outcome.out << outcome.err;

    EXPECT_EQ(outcome.exitStatus, 0) << outcome.out << outcome.err;
    auto boxes = lines(outcome.out);
    ASSERT_GE(boxes.size(), 2u) << "no access prompt came:\n" << outcome.out;
    EXPECT_EQ(boxes.back(), kCompletedLine);
    boxes.pop_back();
    EXPECT_THAT(boxes, Each(promptLine()));
    expectUsualUpdateDone();
}

// Killed while a file is held in the middle of the apply: the next start puts
// every file back from the journal, then installs the release.
TEST_F(HeldFile, AKillDuringTheApplyIsUndoneAtTheNextStart)
{
    makeProgramFolder();
    prepareUsualUpdate();
    const auto before = programFiles({"upd", "backup"});
    // The help file is backed up after the client: the client is deleted
    // already when the prompt for the help file comes.
    auto holder = holdProgramFile("pomoc.txt", 60);

    const auto process = startUpdater({"--unattended", "--retries", "30"});
    const bool prompted = process->waitFor(
        [](const std::string& out, const std::string&) { return out.find("Uwaga: brak dostępu do pliku") != std::string::npos; },
        std::chrono::seconds(60));
    ASSERT_TRUE(prompted) << "no access prompt:\n" << process->out() << process->err();
    EXPECT_TRUE(fs::exists(program_ + "/updater.journal")) << "the apply had begun";
    EXPECT_FALSE(fs::exists(program_ + "/klient.exe")) << "the client was already backed up and deleted";
    process->sendSignal(SIGKILL);
    process->finish(std::chrono::seconds(20));
    holder->sendSignal(SIGKILL);
    holder->finish(std::chrono::seconds(20));

    const ProcessOutcome next = runUpdater({"--unattended"});

    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_THAT(linesStartingWith(next.err, "progress: "), Contains(HasSubstr("Przywrócono pliki sprzed przerwanej aktualizacji")));
    EXPECT_EQ(next.out, kCompletedLine + "\n");
    expectUsualUpdateDone();
    EXPECT_TRUE(readProgramFile("backup/klient.exe") == before.at("klient.exe").data);
}

// A release that lists the updater itself: Windows refuses to delete the
// running program but lets it be renamed; the new one is in place for the
// next start, which finds nothing more to do.
TEST_F(WindowsUpdate, TheUpdaterReplacesItsOwnFile)
{
    makeProgramFolder();
    prepareUsualUpdate();
    const std::string oldUpdater = readProgramFile("updater.exe");
    // The new updater: the same program with a later time (a release's
    // build of it); the manifest tells them apart by their time stamps.
    writeReleaseFile("updater.exe", oldUpdater, kNewTime);
    publishRelease();

    const ProcessOutcome first = runUpdater({"--unattended"});

    EXPECT_EQ(first.exitStatus, 0) << first.out << first.err;
    EXPECT_EQ(first.out, kCompletedLine + "\n");
    EXPECT_EQ(fs::last_write_time(program_ + "/updater.exe"),
              fs::last_write_time(release_ + "/updater.exe")) << "the new updater is not in place";
    EXPECT_TRUE(readProgramFile("backup/updater.exe") == oldUpdater) << "the running updater was not kept";
    expectUsualUpdateDone();

    const ProcessOutcome second = runUpdater({"--unattended"});
    EXPECT_EQ(second.exitStatus, 0) << second.err;
    EXPECT_THAT(linesStartingWith(second.err, "progress: Pobieram plik "), IsEmpty());
}

// The pid of the wine process whose command line begins with the program
// `text` ends with (not the cmd.exe that started it), or -1.
int processWithCommandLine(const std::string& text)
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string program = line.substr(0, line.find('\0'));
        if (program.size() >= text.size() && program.compare(program.size() - text.size(), text.size(), text) == 0)
            return std::stoi(name);
    }
    return -1;
}

// Whether the process still runs (a zombie has ended: its parent has not
// reaped it yet).
bool processRuns(int pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("State:", 0) == 0)
            return line.find('Z') == std::string::npos && line.find('X') == std::string::npos;
    return false;
}

// The server takes the connection and never greets, with a minute's time-out.
// The updater runs in the console of cmd.exe, as a script starts it, and
// Ctrl+C in that console (wine turns SIGINT into it) ends it at once.
TEST_F(WindowsUpdate, CtrlCWhileConnectingEndsAtOnce)
{
    makeProgramFolder("Ctrl C");
    writeProgramClient({6, 1, 0, 25});
    testing::FtpServerOptions options;
    options.silent = true;
    startServer(options);
    writeSettings("[connection]\nhost = 127.0.0.1\nport = " + std::to_string(server_->port()) +
                  "\npassword = " + kPassword + "\ntimeout = 60\n");
    const auto before = programFiles();

    UpdaterProcess console(WINE_LOADER,
                           {"cmd", "/c", windowsPath(program_ + "/updater.exe"), "--unattended"}, cleanEnvironment());
    const bool connecting = console.waitFor(
        [](const std::string&, const std::string& err) {
            return err.find("status: Nawiązuje połączenie\n") != std::string::npos;
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(connecting) << "the connection attempt was never shown; standard error:\n" << console.err();
    const int updater = processWithCommandLine("Ctrl C\\updater.exe");
    ASSERT_GT(updater, 0) << "the updater's process was not found";
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(updater, SIGINT), 0);
    // The updater's own end is what counts, not that of the cmd.exe around it.
    while (processRuns(updater) && std::chrono::steady_clock::now() - signalled < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled);
    const ProcessOutcome outcome = finish(console, std::chrono::seconds(30));

    EXPECT_LT(took.count(), 2000) << "the updater ended " << took.count() << " ms after Ctrl+C";
    EXPECT_EQ(outcome.exitStatus, 1);
    EXPECT_EQ(outcome.out, "") << "the close shows no box";
    EXPECT_EQ(programFiles(), before);
}

}  // namespace
}  // namespace updater::e2e
