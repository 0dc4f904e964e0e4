// The real updater stopped for real: killed (SIGKILL, through strace's
// syscall tampering) at chosen moments of the apply, a second updater on the
// same folder, and a Cancel at the access prompt. Each time the program must
// keep its files, and the next run must install the release.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "throttled_release.h"

namespace updater::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

const std::string kTitle = "Aktualizacja oprogramowania";
const std::string kCompletedLine = R"({"kind":"information","title":"Aktualizacja oprogramowania","text":"Aktualizacja zakończona"})";

// strace where it is installed, else empty.
std::string findStrace()
{
    for (const char* candidate : {"/usr/bin/strace", "/bin/strace"})
        if (access(candidate, X_OK) == 0)
            return candidate;
    return {};
}

class InterruptedUpdate : public UpdaterE2eTest {
protected:
    // Release 6.1.0.26 of twenty files: the client, sixteen changed files
    // (one in a sub-folder), three new ones and a new one in a new
    // sub-folder; the program holds 6.1.0.25.
    void prepareLargeRelease()
    {
        writeReleaseClient({6, 1, 0, 26});
        for (int i = 1; i <= 15; ++i)
            writeReleaseFile(name(i), "nowa treść pliku " + std::to_string(i) + "\r\n");
        writeReleaseFile("dane/cennik.csv", "cennik;2027\r\n");
        for (int i = 1; i <= 3; ++i)
            writeReleaseFile("nowy" + std::to_string(i) + ".txt", "nowy plik " + std::to_string(i));
        writeReleaseFile("dane/nowe/raport.txt", "nowy raport");
        startServer();
        publishRelease();
    }

    // The program folder of the previous release, afresh.
    void installPreviousRelease()
    {
        std::error_code ignored;
        fs::remove_all(program_, ignored);
        makeProgramFolder();
        writeProgramClient({6, 1, 0, 25});
        for (int i = 1; i <= 15; ++i)
            writeProgramFile(name(i), "stara treść pliku " + std::to_string(i) + "\r\n");
        writeProgramFile("dane/cennik.csv", "cennik;2026\r\n");
        writeSettingsForServer();
        previous_ = programFiles();
    }

    static std::string name(int i) { return "plik" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".txt"; }

    // The program's files without the underscore copies, which stay.
    std::map<std::string, FileState> withoutCopies(std::map<std::string, FileState> files) const
    {
        std::erase_if(files, [](const auto& file) { return file.first.back() == '_'; });
        return files;
    }

    void expectNoOriginalLost() const
    {
        for (const auto& [file, state] : previous_) {
            if (file == "updater.ini")
                continue;
            const bool inPlace = readProgramFile(file) == state.data;
            const bool kept = readProgramFile("backup/" + file) == state.data;
            EXPECT_TRUE(inPlace || kept) << file << " is lost";
        }
    }

    // The run after an interruption: it recovers, saying so, then installs
    // the release.
    void expectTheNextRunCompletes()
    {
        const bool interruptedApply = fs::exists(program_ + "/updater.journal");
        const ProcessOutcome next = runUpdater({"--unattended"});
        EXPECT_EQ(next.exitStatus, 0) << next.out << next.err;
        const auto progress = linesStartingWith(next.err, "progress: ");
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.front().rfind("Przywrócono pliki sprzed przerwanej aktualizacji (", 0) == 0,
                  interruptedApply)
            << progress.front();
        EXPECT_EQ(next.out, kCompletedLine + "\n");
        for (const auto& entry : fs::recursive_directory_iterator(release_)) {
            if (!entry.is_regular_file())
                continue;
            const std::string file = fs::relative(entry.path(), release_).string();
            EXPECT_TRUE(readProgramFile(file) == readReleaseFile(file)) << file << " differs from the release";
        }
        EXPECT_FALSE(fs::exists(program_ + "/updater.journal"));
    }

    std::map<std::string, FileState> previous_;
};

struct KillCase {
    const char* moment;
    const char* path;     // the program folder's file the syscall names ("" for none)
    const char* syscalls; // the syscalls it may be
    int occurrence;       // the how-manieth of them
};

std::ostream& operator<<(std::ostream& out, const KillCase& c) { return out << c.moment; }

class KillDuringTheApply : public InterruptedUpdate, public ::testing::WithParamInterface<KillCase> {};

TEST_P(KillDuringTheApply, LosesNothingAndTheNextRunCompletes)
{
    const std::string strace = findStrace();
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed; it is what kills the updater at a chosen system call";
    prepareLargeRelease();
    installPreviousRelease();
    const KillCase& c = GetParam();

    std::vector<std::string> launcher = {strace, "-f", "-qq", "-o", "/dev/null"};
    if (*c.path != '\0')
        launcher.insert(launcher.end(), {"-P", program_ + "/" + c.path});
    launcher.insert(launcher.end(),
                    {"-e", std::string("inject=") + c.syscalls + ":signal=KILL:when=" + std::to_string(c.occurrence)});
    const auto killed = startUpdater({"--unattended"}, launcher);
    const ProcessOutcome outcome = killed->finish(kRunLimit);

    ASSERT_FALSE(outcome.hung) << outcome.err;
    ASSERT_EQ(outcome.signal, SIGKILL) << "the updater was not killed where the test meant: " << outcome.out
                                       << outcome.err;
    EXPECT_EQ(outcome.out.find("Aktualizacja zakończona"), std::string::npos);
    expectNoOriginalLost();
    expectTheNextRunCompletes();
}

INSTANTIATE_TEST_SUITE_P(
    Moments, KillDuringTheApply,
    ::testing::Values(KillCase{"BeforeTheClientIsDeleted", "klient.exe", "unlink,unlinkat", 1},
                      KillCase{"BetweenTheDeleteAndTheInstallOfTheClient", "klient.exe", "renameat2", 1},
                      KillCase{"HalfWayThroughTheInstallation", "", "renameat2", 10},
                      KillCase{"AtTheFlushOfTheInstallation", "", "syncfs", 1},
                      KillCase{"AtTheRemovalOfTheJournal", "updater.journal", "unlink,unlinkat", 1}),
    [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.moment); });

// The order that makes a reported completion true: the installation is
// flushed after its last move, the journal goes after the flush, and the
// completion is written after both.
TEST_F(InterruptedUpdate, CompletionIsReportedOnlyOnceTheInstallationIsOnDisk)
{
    const std::string strace = findStrace();
    if (strace.empty())
        GTEST_SKIP() << "strace is not installed; it records the updater's system calls";
    prepareLargeRelease();
    installPreviousRelease();
    const std::string trace = root_ + "/trace";

    const auto process = startUpdater({"--unattended"}, {strace, "-f", "-qq", "-s", "200", "-o", trace, "-e",
                                                         "trace=renameat2,syncfs,unlink,unlinkat,write"});
    const ProcessOutcome outcome = finish(*process);
    ASSERT_EQ(outcome.exitStatus, 0) << outcome.err;

    std::ifstream in(trace);
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);)
        calls.push_back(line);
    const auto lastIndex = [&](const std::function<bool(const std::string&)>& matches) {
        for (std::size_t i = calls.size(); i-- > 0;)
            if (matches(calls[i]))
                return static_cast<long>(i);
        return -1L;
    };
    const auto has = [](const std::string& text) {
        return [text](const std::string& line) { return line.find(text) != std::string::npos; };
    };
    const long lastInstall = lastIndex(has("renameat2("));
    const long flush = lastIndex(has("syncfs("));
    const long journalGone = lastIndex(has("updater.journal\""));
    const long completion = lastIndex(has("Aktualizacja zako"));
    ASSERT_GE(lastInstall, 0);
    EXPECT_LT(lastInstall, flush) << "no flush after the installation";
    EXPECT_LT(flush, journalGone) << "the journal went before the flush";
    EXPECT_LT(journalGone, completion) << "completion reported before the journal went";
}

// A second updater started on the folder while the first one runs is
// refused at once and touches nothing; the first one completes.
TEST_F(InterruptedUpdate, ASecondUpdaterOnTheSameFolderIsRefused)
{
    makeProgramFolder();
    prepareUsualUpdate();
    // The archive takes about four seconds.
    const test::ThrottledBigFile big{256 * 1024, 7, 64 * 1024};
    big.writeOld(program_);
    big.writeNew(release_);
    startServer(big.serverOptions());
    publishRelease();
    writeSettingsForServer();

    const auto first = startUpdater({"--unattended"});
    ASSERT_TRUE(first->waitFor([](const std::string&, const std::string& err) {
        return err.find("progress: Pobieram plik DUZY.BIN") != std::string::npos;
    }, kRunLimit)) << first->err();

    const ProcessOutcome second = runUpdater({"--unattended"});
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_EQ(second.out, boxLine("error", kTitle, "Aktualizacja jest już uruchomiona w tym katalogu.\\r\\n" + program_) + "\n");
    EXPECT_EQ(second.err, "detail: Plik " + program_ + "/updater.lock trzyma inny działający program aktualizujący.\n")
        << "the second updater went further than its start";

    const ProcessOutcome firstOutcome = finish(*first);
    EXPECT_EQ(firstOutcome.exitStatus, 0) << firstOutcome.err;
    EXPECT_EQ(firstOutcome.out, kCompletedLine + "\n");
    EXPECT_TRUE(readProgramFile("duzy.bin") == readReleaseFile("duzy.bin"));
}

// Cancel at the access prompt after the client was kept and deleted: the
// client is back before the report, and the next run completes.
TEST_F(InterruptedUpdate, CancelAtTheAccessPromptPutsTheClientBack)
{
    makeProgramFolder();
    prepareUsualUpdate();
    const auto before = programFiles();
    // pomoc.txt comes after klient.exe in the manifest.
    if (!makeImmutable("pomoc.txt"))
        GTEST_SKIP() << "the immutable attribute (chattr +i) is not allowed here";

    const ProcessOutcome cancelled = runUpdater({"--unattended", "--retries", "0"});

    EXPECT_EQ(cancelled.exitStatus, 1);
    EXPECT_THAT(lines(cancelled.out),
                ElementsAre(boxLine("question", kTitle, "Uwaga: brak dostępu do pliku " + program_ + "/POMOC.TXT"),
                            boxLine("error", kTitle, "Aktualizacja nieudana")));
    EXPECT_EQ(withoutCopies(programFiles()), before);
    EXPECT_FALSE(fs::exists(program_ + "/updater.journal"));

    clearImmutable("pomoc.txt");
    const ProcessOutcome next = runUpdater({"--unattended"});
    EXPECT_EQ(next.exitStatus, 0) << next.err;
    EXPECT_EQ(next.out, kCompletedLine + "\n");
    EXPECT_TRUE(readProgramFile("klient.exe") == readReleaseFile("klient.exe"));
}

}  // namespace
}  // namespace updater::e2e
