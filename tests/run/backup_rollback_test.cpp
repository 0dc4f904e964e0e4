#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "run_error.h"
#include "run_fixture.h"
#include "shown_path.h"
#include "zip_fixture.h"

namespace updater::testing {
namespace {

using Op = FaultyFileSystem::Operation;

class BackupAndRollback : public RunFixture {
protected:
    // Three files: two replaced, one new in the release.
    void prepareRelease()
    {
        writeLocal("klient.exe", peBytes("6.1.0.25"));
        writeLocal("a.dll", "old a");
        writeLocal("b.dll", "old b");
        publish("a.dll", "new a");
        publish("c.dat", "new c");
        publish("b.dll", "new b");
        writeManifest();
    }
};

TEST_F(BackupAndRollback, RetryAtTheAccessPromptDeletesAgainUntilTheFileIsGone)
{
    prepareRelease();
    files_.failNext(Op::Delete, "/a.dll", 2);  // held open twice, then let go
    window_.answers = {BoxAnswer::Retry, BoxAnswer::Retry};

    EXPECT_EQ(runUpdate(), RunOutcome::Completed);
    ASSERT_EQ(window_.boxes.size(), 3u);
    EXPECT_EQ(window_.boxes[0].kind, BoxKind::RetryCancel);
    EXPECT_EQ(window_.boxes[0].text, "Uwaga: brak dostępu do pliku " + test::shownPath(program_ + "/A.DLL"));
    EXPECT_EQ(window_.boxes[0].title, "Aktualizacja oprogramowania");
    EXPECT_EQ(readLocal("a.dll"), "new a");
    EXPECT_EQ(readLocal("backup/a.dll"), "old a");
}

// A case-sensitive folder may hold a.dll beside A.DLL. The release's A.DLL is
// the file of that exact name, and a.dll is no part of the update: it is never
// taken for A.DLL still being there, nor for the place A.DLL goes back to.
class TwoSpellings : public BackupAndRollback {
protected:
    void SetUp() override
    {
        writeLocal("klient.exe", peBytes("6.1.0.25"));
        writeLocal("A.DLL", "old A");
        writeLocal("a.dll", "other a");
        if (readLocal("A.DLL") != "old A")
            GTEST_SKIP() << "this file system ignores case";
        publish("A.DLL", "new A");
        publish("c.dat", "new c");  // installed after A.DLL
        writeManifest();
    }
};

TEST_F(TwoSpellings, TheOtherSpellingIsLeftAloneByAnUpdate)
{
    window_.answers = {BoxAnswer::Retry};  // a Retry at a prompt would delete a.dll

    EXPECT_EQ(runUpdate(), RunOutcome::Completed);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Aktualizacja zakończona"});
    EXPECT_EQ(readLocal("A.DLL"), "new A");
    EXPECT_EQ(readLocal("backup/A.DLL"), "old A");
    EXPECT_EQ(readLocal("a.dll"), "other a");
}

TEST_F(TwoSpellings, TheOtherSpellingIsLeftAloneByARollback)
{
    files_.failNext(Op::Move, "/upd/c.dat");

    EXPECT_EQ(runUpdate(), RunOutcome::RolledBack);
    EXPECT_EQ(readLocal("A.DLL"), "old A");
    EXPECT_EQ(readLocal("upd/A.DLL"), "new A");
    EXPECT_EQ(readLocal("a.dll"), "other a");
    EXPECT_FALSE(localExists("updater.journal"));
}

TEST_F(BackupAndRollback, AFileWhoseBackupFailedIsNeverDeletedAndCancelPutsBackTheOthers)
{
    prepareRelease();
    const auto before = snapshot({"upd", "backup"});
    files_.failNext(Op::Copy, "/backup/b.dll", 2);  // the copy into backup fails, twice

    // Cancel at the prompt: the only copy of the current version must remain.
    EXPECT_EQ(runUpdate(), RunOutcome::Refused);
    EXPECT_EQ(readLocal("b.dll"), "old b");
    EXPECT_EQ(boxTexts().back(), "Aktualizacja nieudana");
    EXPECT_TRUE(window_.closed);
    // The entry before it, already kept and deleted, is back in its place;
    // nothing new is installed and no journal is left for the next start.
    auto after = snapshot({"upd", "backup"});
    EXPECT_EQ(after.erase("a.dl_"), 1u);
    EXPECT_EQ(after.erase("b.dl_"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(localExists("updater.journal"));
}

TEST_F(BackupAndRollback, RetryRepeatsAFailedBackupCopyBeforeDeleting)
{
    prepareRelease();
    files_.failNext(Op::Copy, "/backup/b.dll", 1);
    window_.answers = {BoxAnswer::Retry};

    EXPECT_EQ(runUpdate(), RunOutcome::Completed);
    EXPECT_EQ(window_.boxes.size(), 2u) << "one prompt, then the completion";
    EXPECT_EQ(readLocal("backup/b.dll"), "old b");
    EXPECT_EQ(readLocal("b.dll"), "new b");
}

TEST_F(BackupAndRollback, AFailedInstallationRestoresTheProgramFolderExactly)
{
    prepareRelease();
    writeLocal("backup/b.dll", "backup of an earlier update");
    const auto before = snapshot({"upd", "backup"});
    // a.dll and c.dat (new) are installed, then b.dll cannot be moved in.
    files_.failNext(Op::Move, "/upd/b.dll");

    EXPECT_EQ(runUpdate(), RunOutcome::RolledBack);
    EXPECT_EQ(boxTexts().back(), "Aktualizacja nieudana");
    ASSERT_GE(log_.lines.size(), 2u);
    EXPECT_EQ(log_.lines[log_.lines.size() - 2], "Instalacja nie powiodła się; wycofywanie");
    EXPECT_EQ(log_.lines.back(), "Wycofano: poprzednia wersja wróciła na miejsce");
    EXPECT_EQ(window_.boxes.back().kind, BoxKind::Error);
    EXPECT_FALSE(window_.closed);

    auto after = snapshot({"upd", "backup"});
    for (const char* copy : {"a.dl_", "b.dl_"})  // underscore copies stay whatever happens
        EXPECT_EQ(after.erase(copy), 1u) << copy;
    EXPECT_EQ(after, before);
    // The new files wait in the staging folder; the backups have gone back.
    EXPECT_EQ(readLocal("upd/a.dll"), "new a");
    EXPECT_EQ(readLocal("upd/c.dat"), "new c");
    EXPECT_EQ(readLocal("upd/b.dll"), "new b");
    EXPECT_FALSE(localExists("backup/a.dll"));
    EXPECT_TRUE(localExists("upd/info.dat")) << "the staging folder is not emptied";
}

TEST_F(BackupAndRollback, AMoveThatFailsDuringTheRollbackReachesTheCaller)
{
    prepareRelease();
    files_.failNext(Op::Move, "/upd/b.dll");
    files_.failNext(Op::Move, "/backup/a.dll");

    try {
        runUpdate();
        FAIL() << "the rollback's failure was swallowed";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::AccessDenied);
    }
    for (const auto& text : boxTexts())
        EXPECT_NE(text, "Aktualizacja nieudana") << "a rollback that failed reported as completed";
}

// An archive of A.DLL that must not be unpacked: what it is, and its members.
struct HostileCase {
    const char* name;
    std::vector<test::ZipMember> members;
};

void PrintTo(const HostileCase& c, std::ostream* out)
{
    *out << c.name;
}

const HostileCase kHostileArchives[] = {
    {"TwoFoldersUp", {{"../../escaped.dll", "evil"}}},
    {"IntoTheProgramFolder", {{"../a.dll", "evil"}}},
    {"AbsolutePath", {{"/tmp/escaped.dll", "evil"}}},
    {"TwoMembers", {{"a.dll", "evil"}, {"b.dll", "evil"}}},
    {"SymbolicLink", {{"a.dll", "../../a.dll", 0120777}}},
};

class HostileArchive : public RunFixture, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileArchive, IsRefusedWithoutWritingOutsideTheStagingFolder)
{
    writeLocal("klient.exe", peBytes("6.1.0.25"));
    writeLocal("a.dll", "old a");
    publish("a.dll", "new a");
    writeManifest();
    test::writeZip(server_ + "/qv_1/a.dll.zip", GetParam().members);
    const auto before = snapshot({"upd"});

    EXPECT_EQ(runUpdate(), RunOutcome::Refused);
    EXPECT_EQ(boxTexts().back(), "Błąd rozkompresowania pliku A.DLL");
    auto after = snapshot({"upd"});
    EXPECT_EQ(after.erase("a.dl_"), 1u);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(std::filesystem::exists(root_ + "/escaped.dll"));
}

INSTANTIATE_TEST_SUITE_P(Members, HostileArchive, ::testing::ValuesIn(kHostileArchives),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace updater::testing
