// The promise that the program is never left broken: an update stopped as a
// kill or a power cut would stop it, before any single change to the disk,
// is undone by the next start, and the run after that installs the release.
#include <filesystem>

#include "interrupted_apply.h"
#include "run_error.h"
#include "run_fixture.h"
#include "run_paths.h"

namespace updater::testing {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using Op = FaultyFileSystem::Operation;

// A folder's files as a failure message shows them: names, sizes and a
// digest of each content, not the bytes of a program.
std::map<std::string, std::string> summary(const Files& files)
{
    std::map<std::string, std::string> shown;
    for (const auto& [name, data] : files)
        shown[name] = std::to_string(data.size()) + " bytes #" + std::to_string(std::hash<std::string>{}(data) % 100000);
    return shown;
}

class InterruptedApply : public RunFixture {
protected:
    InterruptedApply()
    {
        // Changed: the client and two libraries; unchanged: one data file;
        // new: a file at the top and one in a new sub-folder.
        previous_ = {{"klient.exe", peBytes("6.1.0.25")}, {"a.dll", "old a"}, {"b.dll", "old b"},
                     {"same.dat", "same"}};
        release_ = {{"klient.exe", peBytes("6.1.0.26")}, {"a.dll", "new a"}, {"b.dll", "new b"},
                    {"same.dat", "same"}, {"c.dat", "new c"}, {"Dane/Nowy.dat", "new data"}};
        publish("KLIENT.EXE", release_["klient.exe"], kNewTime, "6.1.0.26");
        publish("a.dll", "new a");
        publish("same.dat", "same", kOldTime);
        publish("b.dll", "new b");
        publish("Dane\\Nowy.dat", "new data");
        publish("c.dat", "new c");
        writeManifest();
    }

    // The program folder as the previous release left it, and no fault.
    void installPreviousRelease()
    {
        files_.clearFaults();
        fs::remove_all(program_);
        fs::create_directories(program_);
        for (const auto& [name, data] : previous_)
            writeLocal(name, data);
        window_ = RecordingWindow();
    }

    // The program's files, without the staging and backup folders and the
    // underscore copies, which stay whatever happens.
    Files programFiles() const
    {
        Files files;
        for (const auto& [name, data] : snapshot())
            if (name.back() != '_')
                files[name] = data;
        return files;
    }

    // Every file of the previous release is in its place or in the backup
    // folder.
    void expectNoOriginalLost() const
    {
        for (const auto& [name, data] : previous_)
            EXPECT_TRUE(readLocal(name) == data || readLocal("backup/" + name) == data) << name << " is lost";
    }

    RecoveryReport recover() { return recoverInterruptedApply(files_, files_, files_, program_, journalPath(program_)); }

    // The next start recovers, and the run after it installs the release.
    void expectRecoveryAndConvergence()
    {
        files_.killBeforeChange(0);
        const RecoveryReport report = recover();
        EXPECT_FALSE(localExists("updater.journal"));
        const Files recovered = programFiles();
        EXPECT_TRUE(recovered == previous_ || recovered == release_)
            << "the start left a mix of the two releases: " << ::testing::PrintToString(summary(recovered));
        if (report.journalFound) {
            EXPECT_EQ(summary(recovered), summary(previous_)) << "the interrupted apply was not undone";
        }

        window_ = RecordingWindow();
        EXPECT_EQ(runUpdate(), RunOutcome::Completed);
        EXPECT_EQ(summary(programFiles()), summary(release_));
        EXPECT_FALSE(localExists("updater.journal"));
    }

    // The changes a whole run makes when nothing stops it.
    std::size_t changesOfAWholeRun(const std::function<void()>& faults = {})
    {
        installPreviousRelease();
        if (faults)
            faults();
        files_.killBeforeChange(0);
        runUpdate();
        wholeRun_ = files_.changes();
        return wholeRun_.size();
    }

    // Names the change a kill came before, for a failure message.
    std::string killedBefore(std::size_t k) const
    {
        return "killed before change " + std::to_string(k) + ": " + wholeRun_.at(k - 1);
    }

    std::vector<std::string> wholeRun_;

    // A kill before each change of a whole run in turn, each followed by
    // the next start and the run after it.
    void killBeforeEveryChange()
    {
        const std::size_t changes = changesOfAWholeRun();
        ASSERT_GT(changes, 20u);
        for (std::size_t k = 1; k <= changes; ++k) {
            installPreviousRelease();
            files_.killBeforeChange(static_cast<int>(k));
            EXPECT_THROW(runUpdate(), Killed);
            SCOPED_TRACE(killedBefore(k));
            expectNoOriginalLost();
            expectRecoveryAndConvergence();
        }
    }

    Files previous_;
    Files release_;
};

TEST_F(InterruptedApply, AKillBeforeAnyChangeIsUndoneAndTheNextRunCompletes)
{
    killBeforeEveryChange();
}

// Twenty files, the client among them, one new in a new sub-folder.
class InterruptedLargeApply : public InterruptedApply {
protected:
    InterruptedLargeApply()
    {
        for (int i = 10; i < 24; ++i) {
            const std::string name = "plik" + std::to_string(i) + ".txt";
            previous_[name] = "old " + name;
            release_[name] = "new " + name;
            publish(name, release_[name]);
        }
        writeManifest();
    }
};

TEST_F(InterruptedLargeApply, AKillBeforeAnyChangeOfATwentyFileReleaseIsUndone)
{
    killBeforeEveryChange();
}

TEST_F(InterruptedApply, AKillDuringTheRecoveryIsRecoveredByTheNextStart)
{
    const std::size_t changes = changesOfAWholeRun();
    for (std::size_t k = 1; k <= changes; ++k) {
        installPreviousRelease();
        files_.killBeforeChange(static_cast<int>(k));
        EXPECT_THROW(runUpdate(), Killed);
        if (!localExists("updater.journal"))
            continue;
        const Files interrupted = snapshot({});

        // How many changes the recovery makes, then a kill before each.
        files_.killBeforeChange(0);
        recover();
        const std::size_t recoveryChanges = files_.changes().size();
        for (std::size_t j = 1; j <= recoveryChanges; ++j) {
            SCOPED_TRACE("run " + killedBefore(k) + "; recovery killed before its change " + std::to_string(j));
            fs::remove_all(program_);
            for (const auto& [name, data] : interrupted)
                writeLocal(name, data);
            files_.killBeforeChange(static_cast<int>(j));
            EXPECT_THROW(recover(), Killed);
            expectNoOriginalLost();
            files_.killBeforeChange(0);
            expectRecoveryAndConvergence();
        }
    }
}

TEST_F(InterruptedApply, AKillDuringARollbackIsUndoneAndTheNextRunCompletes)
{
    // c.dat cannot be moved in: the installation fails and rolls back.
    const auto failingInstallation = [&] { files_.failNext(Op::Move, "/upd/c.dat"); };
    const std::size_t changes = changesOfAWholeRun(failingInstallation);
    ASSERT_EQ(window_.boxes.back().text, "Aktualizacja nieudana");
    for (std::size_t k = 1; k <= changes; ++k) {
        installPreviousRelease();
        failingInstallation();
        files_.killBeforeChange(static_cast<int>(k));
        EXPECT_THROW(runUpdate(), Killed);
        SCOPED_TRACE(killedBefore(k));
        expectNoOriginalLost();
        files_.clearFaults();
        expectRecoveryAndConvergence();
    }
}

TEST_F(InterruptedApply, TheJournalIsOnDiskBeforeTheFirstDeleteAndGoesOnlyAfterTheFlush)
{
    changesOfAWholeRun();
    const std::vector<std::string>& changes = files_.changes();
    const auto first = [&](const std::string& prefix) {
        return std::find_if(changes.begin(), changes.end(),
                            [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }) - changes.begin();
    };
    const auto last = [&](const std::string& prefix) {
        return changes.rend() - std::find_if(changes.rbegin(), changes.rend(),
                                             [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }) - 1;
    };
    const std::string journal = "write " + program_ + "/updater.journal";
    EXPECT_LT(first(journal), first("delete " + program_ + "/")) << "a file deleted before the journal was written";
    EXPECT_LT(last("move "), last("flush ")) << "the installation was not flushed";
    EXPECT_LT(last("flush "), last("remove " + program_ + "/updater.journal"));
    EXPECT_EQ(changes.back(), "remove " + program_ + "/updater.journal") << "a change after the journal went";
    EXPECT_EQ(window_.boxes.back().text, "Aktualizacja zakończona");
}

// A disk that refuses the flush: nothing is reported done, and the journal
// stays so that the next start puts the previous release back.
TEST_F(InterruptedApply, AFlushThatFailsReportsNoCompletionAndKeepsTheJournal)
{
    installPreviousRelease();
    files_.failNext(Op::Flush, program_);

    EXPECT_EQ(runUpdate(), RunOutcome::StoppedOnError);
    ASSERT_FALSE(window_.boxes.empty());
    EXPECT_EQ(window_.boxes.back().title, "Błąd");
    for (const auto& box : window_.boxes)
        EXPECT_NE(box.text, "Aktualizacja zakończona");
    EXPECT_TRUE(localExists("updater.journal"));
    expectRecoveryAndConvergence();
}

// The window closed while the access prompt waits: the files already
// deleted go back before the program ends.
TEST_F(InterruptedApply, AWindowClosedAtTheAccessPromptPutsTheDeletedFilesBack)
{
    installPreviousRelease();
    files_.failNext(Op::Delete, "/b.dll");
    window_.onQuestion = [](const RecordingWindow::Box&) { throw WindowGone{}; };

    EXPECT_THROW(runUpdate(), WindowGone);
    EXPECT_EQ(summary(programFiles()), summary(previous_));
    EXPECT_FALSE(localExists("updater.journal"));
}

}  // namespace
}  // namespace updater::testing
