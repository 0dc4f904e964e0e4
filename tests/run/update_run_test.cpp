#include <algorithm>

#include "file_times.h"
#include "run_fixture.h"

namespace updater::testing {
namespace {

class UpdateRunTest : public RunFixture {
protected:
    // An installed release 6.1.0.25 and a newer 6.1.0.26 on the server that
    // changes the client and a library and adds a data file in a sub-folder.
    void prepareRelease()
    {
        writeLocal("klient.exe", peBytes("6.1.0.25"));
        writeLocal("a.dll", "old library");
        writeLocal("wersje.txt", "6.1.0.26: poprawki");
        writeLocal("temp/scratch.tmp", "scratch");
        publish("KLIENT.EXE", peBytes("6.1.0.26"), kNewTime, "6.1.0.26");
        publish("a.dll", "new library");
        publish("Dane\\Nowy.dat", "new data");
        writeManifest();
    }
};

TEST_F(UpdateRunTest, ReplacesChangedFilesKeepingBackupsAndCopies)
{
    prepareRelease();
    const std::string oldClient = readLocal("klient.exe");

    EXPECT_EQ(runUpdate(), RunOutcome::Completed);

    EXPECT_TRUE(readLocal("klient.exe") == peBytes("6.1.0.26")) << "client not replaced";
    EXPECT_EQ(readLocal("a.dll"), "new library");
    // A new file in a new sub-folder takes its archive member's name.
    EXPECT_EQ(readLocal("Dane/Nowy.dat"), "new data");
    EXPECT_TRUE(localSpeltAs("Dane/Nowy.dat"));
    EXPECT_FALSE(localSpeltAs("DANE"));
    // Existing files keep their own names; copies are named after them.
    EXPECT_TRUE(localSpeltAs("klient.exe"));
    EXPECT_FALSE(localSpeltAs("KLIENT.EXE"));
    EXPECT_TRUE(readLocal("backup/klient.exe") == oldClient) << "no backup of the client";
    EXPECT_EQ(readLocal("backup/a.dll"), "old library");
    EXPECT_TRUE(readLocal("klient.ex_") == oldClient) << "no underscore copy of the client";
    EXPECT_EQ(readLocal("a.dl_"), "old library");
    EXPECT_FALSE(localExists("Dane/Nowy.da_"));
    // Staging and scratch are emptied of files; the sub-folder may stay.
    EXPECT_EQ(snapshot({}).count("upd/info.dat"), 0u);
    EXPECT_FALSE(localExists("temp/scratch.tmp"));
    for (const auto& [name, data] : snapshot({}))
        EXPECT_NE(name.rfind("upd/", 0), 0u) << name << " left in the staging folder";

    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Aktualizacja zakończona"});
    EXPECT_EQ(window_.boxes[0].kind, BoxKind::Information);
    EXPECT_EQ(window_.boxes[0].title, "Aktualizacja oprogramowania");
    EXPECT_EQ(notes_.shown, std::vector<std::string>{program_ + "/wersje.txt"});
    EXPECT_EQ(window_.eventRounds, 1);
    EXPECT_TRUE(window_.closed);
    // The new file carries its release time, so the next run selects nothing.
    EXPECT_EQ(disk_.modificationTime(program_ + "/a.dll"), formatLocalTime(kNewTime));
}

TEST_F(UpdateRunTest, SendsTheManifestFetchAsWrittenAndArchiveFetchesInLowerCase)
{
    prepareRelease();
    runUpdate();

    const std::vector<std::string> expected = {
        "GET qv_1/info.dat \"" + program_ + "/upd/info.dat\"",
        "GET qv_1/klient.exe.zip \"" + program_ + "/upd/klient.exe.zip\"",
        "GET qv_1/a.dll.zip \"" + program_ + "/upd/a.dll.zip\"",
        "GET qv_1/dane/nowy.dat.zip \"" + program_ + "/upd/DANE/nowy.dat.zip\"",
    };
    EXPECT_EQ(transfer_.commands, expected);
    EXPECT_EQ(transfer_.clears, 4);
    EXPECT_EQ(transfer_.waits, 4);
    EXPECT_EQ(transfer_.cancels, 1);
    EXPECT_EQ(transfer_.timerInterval, 0);
    EXPECT_FALSE(transfer_.timerEnabled);

    const std::vector<std::string> progress = {
        "Pobieram pliki konfiguracji...", "Analiza wersji",
        "Pobieram plik KLIENT.EXE", "Pobieram plik A.DLL", "Pobieram plik DANE\\NOWY.DAT",
        "Aktualizuję plik KLIENT.EXE", "Aktualizuję plik A.DLL", "Aktualizuję plik DANE\\NOWY.DAT",
        "Backup bieżącej wersji ...",
        "Backup pliku KLIENT.EXE", "Backup pliku A.DLL", "Backup pliku DANE\\NOWY.DAT",
        "Aktualizacja", "Kasowanie zbędnych plików...",
    };
    EXPECT_EQ(window_.progress, progress);
    const std::vector<std::string> downloads = {"file KLIENT.EXE 1/3", "file A.DLL 2/3", "file DANE\\NOWY.DAT 3/3",
                                                "ended"};
    EXPECT_EQ(progress_.calls, downloads);
}

// Every archive the run fetches may continue from a kept part, named as
// its fetch names it; nothing else may.
TEST_F(UpdateRunTest, NamesEachArchiveItFetchesAsOneThatMayContinueFromAPart)
{
    prepareRelease();
    runUpdate();

    EXPECT_EQ(transfer_.partFolder_, program_ + "/upd/.partial");
    std::vector<std::string> resumable;
    for (const ResumableFile& file : transfer_.resumable_) {
        resumable.push_back(file.remoteFile);
        EXPECT_EQ(file.statedSize, -1) << file.remoteFile << ": the release is not signed";
        EXPECT_EQ(file.statedSha256, "") << file.remoteFile;
    }
    EXPECT_EQ(resumable, (std::vector<std::string>{"qv_1/klient.exe.zip", "qv_1/a.dll.zip", "qv_1/dane/nowy.dat.zip"}));
}

// The clean-up reaches an archive in a sub-folder of the staging folder by
// the path its download stored, not by a name rebuilt from the manifest.
TEST_F(UpdateRunTest, TheCleanUpDeletesAnArchiveInASubFolderByTheStoredPath)
{
    prepareRelease();
    ASSERT_EQ(runUpdate(), RunOutcome::Completed);

    const std::string deleted = "delete " + program_ + "/upd/DANE/nowy.dat.zip";
    const auto& changes = files_.changes();
    EXPECT_NE(std::find(changes.begin(), changes.end(), deleted), changes.end()) << "expected: " << deleted;
    EXPECT_FALSE(localExists("upd/DANE/nowy.dat.zip"));
}

TEST_F(UpdateRunTest, ASecondRunAgainstTheSameReleaseSelectsNothing)
{
    prepareRelease();
    ASSERT_EQ(runUpdate(), RunOutcome::Completed);
    const auto installed = snapshot();
    transfer_.commands.clear();
    window_ = RecordingWindow();

    EXPECT_EQ(runUpdate(), RunOutcome::Completed);
    EXPECT_EQ(transfer_.commands.size(), 1u) << "only the manifest is fetched";
    EXPECT_EQ(snapshot(), installed);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Aktualizacja zakończona"});
}

TEST_F(UpdateRunTest, AnEmptyManifestOrOneStartingWithAnEmptyLineCompletesWithoutDownloads)
{
    for (const bool leadingEmptyLine : {false, true}) {
        SCOPED_TRACE(leadingEmptyLine ? "empty first line" : "empty manifest");
        writeLocal("klient.exe", peBytes("6.1.0.25"));
        manifest_.clear();
        if (leadingEmptyLine) {
            addManifestLine("");
            publish("a.dll", "never read");
        }
        writeManifest();
        transfer_.commands.clear();
        transfer_.cancels = 0;
        transfer_.timerEnabled = true;
        window_ = RecordingWindow();

        EXPECT_EQ(runUpdate(), RunOutcome::Completed);
        EXPECT_EQ(transfer_.commands.size(), 1u);
        EXPECT_EQ(transfer_.cancels, 1);
        EXPECT_FALSE(transfer_.timerEnabled);
        EXPECT_FALSE(localExists("a.dll"));
        EXPECT_EQ(boxTexts(), std::vector<std::string>{"Aktualizacja zakończona"});
    }
}

TEST_F(UpdateRunTest, SelectsMissingAndDifferingFilesOnly)
{
    writeLocal("klient.exe", peBytes("6.1.0.25"), kOldTime);
    writeLocal("same.dat", "same", kNewTime);
    writeLocal("newer.dat", "n", kNewTime + 1);
    writeLocal("Lower.Dat", "lower", kNewTime);
    publish("same.dat", "same");                    // identical key: not selected
    publish("newer.dat", "n");                      // a second apart: selected
    publish("LOWER.DAT", "lower");                  // found without regard to case
    addManifestLine("  same.dat  ||" + formatLocalTime(kNewTime) + "|5808");  // blanks: selected
    publish("missing.dat", "m");                    // missing: selected
    addManifestLine("no separator at all");
    addManifestLine("   ");
    addManifestLine("..\\escape.dat||x|1");
    writeManifest();

    runUpdate();
    std::vector<std::string> fetched;
    for (const auto& c : transfer_.commands)
        fetched.push_back(c.substr(0, c.find(' ', 4)));
    const std::vector<std::string> expected = {"GET qv_1/info.dat", "GET qv_1/newer.dat.zip",
                                               "GET qv_1/same.dat.zip", "GET qv_1/missing.dat.zip"};
    EXPECT_EQ(fetched, expected);
}

// The run writes down what it selected, kept, deleted and installed.
TEST_F(UpdateRunTest, TheLogTellsWhatTheRunSelectedKeptAndInstalled)
{
    prepareRelease();
    ASSERT_EQ(runUpdate(), RunOutcome::Completed);
    const std::vector<std::string> expected = {
        "Wybrany plik KLIENT.EXE: wersja lokalna \"6.1.0.25\", nowa wersja \"6.1.0.26\"",
        "Wybrany plik A.DLL: wersja lokalna \"\", nowa wersja \"\"",
        "Wybrany plik DANE\\NOWY.DAT: brak pliku lokalnego, nowa wersja \"\"",
        "Kopia zapasowa: " + program_ + "/backup/klient.exe",
        "Usunięto: " + program_ + "/klient.exe",
        "Kopia zapasowa: " + program_ + "/backup/a.dll",
        "Usunięto: " + program_ + "/a.dll",
        "Zainstalowano: " + program_ + "/klient.exe",
        "Zainstalowano: " + program_ + "/a.dll",
        "Zainstalowano: " + program_ + "/Dane/Nowy.dat",
    };
    EXPECT_EQ(log_.lines, expected);
}

// A check runs up to the selection: it says what would be updated and why,
// and changes nothing in the program folder but the staging folder.
TEST_F(UpdateRunTest, ACheckReportsTheSelectionAndChangesNothing)
{
    prepareRelease();
    const auto before = snapshot({"upd"});
    UpdateRun check(services(), program_, UpdateRun::Mode::CheckOnly);

    EXPECT_EQ(check.run(), RunOutcome::UpdateWaiting);

    ASSERT_EQ(check.selection().size(), 3u);
    const UpdateEntry& client = check.selection()[0];
    EXPECT_EQ(client.name, "KLIENT.EXE");
    EXPECT_FALSE(client.missing);
    EXPECT_EQ(client.localVersion, "6.1.0.25");
    EXPECT_EQ(client.newVersion, "6.1.0.26");
    EXPECT_EQ(check.selection()[1].localVersion, "");
    EXPECT_TRUE(check.selection()[2].missing) << "Dane\\Nowy.dat is new";
    EXPECT_EQ(snapshot({"upd"}), before);
    EXPECT_FALSE(localExists("backup"));
    EXPECT_EQ(transfer_.commands.size(), 1u) << "only the manifest is fetched";
    EXPECT_EQ(transfer_.cancels, 1);
    EXPECT_FALSE(transfer_.timerEnabled);
    EXPECT_TRUE(window_.boxes.empty());
    EXPECT_FALSE(window_.closed);

    ASSERT_EQ(runUpdate(), RunOutcome::Completed);
    UpdateRun again(services(), program_, UpdateRun::Mode::CheckOnly);
    EXPECT_EQ(again.run(), RunOutcome::UpToDate);
    EXPECT_EQ(again.selection().size(), 0u);
}

// A manifest name holding "*" or "?" names no file a Windows release could
// carry; whatever becomes of such a line, the user's own files that the
// name would match as a pattern are neither deleted nor backed up.
TEST_F(UpdateRunTest, AManifestNameWithWildcardsNeverReachesOtherFiles)
{
    // Where the server's folder cannot hold such an archive, its release
    // has the manifest line alone.
    const auto publishWherePossible = [this](const std::string& name, const std::string& data, std::time_t mtime) {
        if (serverCanHold(name))
            publish(name, data, mtime);
        else
            addManifestLine(manifestLine(name, data, mtime));
    };
    writeLocal("klient.exe", peBytes("6.1.0.25"));
    publishWherePossible("A?.TXT", "first release", kNewTime);
    publishWherePossible("*.DAT", "first release", kNewTime);
    writeManifest();
    ASSERT_EQ(runUpdate(), RunOutcome::Completed);

    const std::map<std::string, std::string> own = {
        {"AB.TXT", "user's AB"}, {"AC.TXT", "user's AC"}, {"cennik.dat", "user's prices"}};
    for (const auto& [name, data] : own)
        writeLocal(name, data);
    manifest_.clear();
    publishWherePossible("A?.TXT", "second release", kNewTime + 60);
    publishWherePossible("*.DAT", "second release", kNewTime + 60);
    writeManifest();
    window_ = RecordingWindow();

    EXPECT_EQ(runUpdate(), RunOutcome::Completed);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Aktualizacja zakończona"});
    for (const auto& [name, data] : own) {
        EXPECT_EQ(readLocal(name), data) << name;
        EXPECT_FALSE(localExists("backup/" + name)) << name;
    }
}

}  // namespace
}  // namespace updater::testing
