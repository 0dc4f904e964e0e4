// What another process does to the file layer: a file it holds open, the
// folder's lock it holds, and the updater replacing its own program.
#include <filesystem>
#include <memory>

#include "folder_lock.h"
#include "local_file_system.h"
#include "win32_test_support.h"

namespace updater {
namespace {

using test::expectRunError;
using test::helperPath;
using test::OtherProcess;
using Listing = std::set<std::string>;

// A program that holds klient.exe open without letting it be deleted, as a
// running client or an antivirus scan does: the backup phase keeps a copy,
// cannot delete the file (the RunError that leads to its access prompt),
// and deletes it once the holder has gone (the prompt's Retry).
TEST(Win32HeldFiles, AFileAnotherProgramHoldsCannotBeDeletedUntilItLetsGo)
{
    test::TempFolder folder;
    LocalFileSystem files;
    folder.write("klient.exe", "current");
    folder.makeFolder("backup");
    OtherProcess keeper(helperPath(), {"hold", folder.path("klient.exe"), folder.path("held")});
    ASSERT_TRUE(keeper.waitFor(folder.path("held"))) << "the helper did not open the file";

    files.keepReplacing(folder.path("KLIENT.EXE"), folder.path("backup/KLIENT.EXE"));
    EXPECT_EQ(folder.listing("backup"), Listing{"KLIENT.EXE"}) << "a link that cannot be moved was left";
    EXPECT_EQ(test::linkCount(folder.path("klient.exe")), 1u) << "a copy, not a link";
    EXPECT_EQ(folder.read("backup/KLIENT.EXE"), "current");
    expectRunError([&] { files.deleteFile(folder.path("KLIENT.EXE")); }, ErrorNumber::AccessDenied,
                   folder.path("klient.exe"));
    EXPECT_TRUE(files.exists(folder.path("klient.exe")));
    expectRunError([&] { files.deleteAllFiles(folder.root()); }, ErrorNumber::AccessDenied, "klient.exe");

    keeper.kill();
    files.deleteFile(folder.path("KLIENT.EXE"));
    EXPECT_FALSE(files.exists(folder.path("klient.exe")));
    EXPECT_EQ(folder.read("backup/KLIENT.EXE"), "current");
}

// The cause behind the access prompt names the program that holds the file
// where Windows' Restart Manager can tell; where it cannot (as under wine),
// the cause says nothing more, and the deletion fails just the same.
TEST(Win32HeldFiles, TheCauseNamesTheProgramThatHoldsTheFileWhereWindowsCanTell)
{
    test::TempFolder folder;
    LocalFileSystem files;
    folder.write("klient.exe", "current");
    OtherProcess keeper(helperPath(), {"hold", folder.path("klient.exe"), folder.path("held")});
    ASSERT_TRUE(keeper.waitFor(folder.path("held"))) << "the helper did not open the file";

    try {
        files.deleteFile(folder.path("klient.exe"));
        ADD_FAILURE() << "a held file was deleted";
    } catch (const RunError& error) {
        const std::string cause = error.description();
        const auto named = cause.find("\r\nPlik jest używany przez: ");
        if (named != std::string::npos) {
            EXPECT_NE(cause.find("(proces " + std::to_string(keeper.id()) + ")", named), std::string::npos) << cause;
        }
        EXPECT_EQ(error.number(), ErrorNumber::AccessDenied) << cause;
    }
}

TEST(Win32HeldFiles, TheFolderLockIsHeldByOneProcessAndFreedWhenItsHolderDies)
{
    test::TempFolder folder;
    {
        FolderLock mine(folder.root());
        OtherProcess second(helperPath(), {"lock", folder.root(), folder.path("locked")});
        EXPECT_EQ(second.exitCode(), 3u) << "a second process took the lock";
        EXPECT_THROW(FolderLock again(folder.root()), FolderBusy) << "a second holder in the same process";
    }

    OtherProcess holder(helperPath(), {"lock", folder.root(), folder.path("locked")});
    ASSERT_TRUE(holder.waitFor(folder.path("locked")));
    EXPECT_THROW(FolderLock busy(folder.root()), FolderBusy);
    holder.kill();
    EXPECT_NO_THROW(FolderLock freed(folder.root()));
    EXPECT_TRUE(folder.has("updater.lock")) << "the lock file stays for the next start";
}

TEST(Win32HeldFiles, ALockFileThatCannotBeOpenedIsARunError)
{
    test::TempFolder folder;
    EXPECT_THROW(FolderLock lock(folder.path("brak")), RunError);
    folder.makeFolder("updater.lock");
    EXPECT_THROW(FolderLock lock(folder.root()), RunError);
}

// The updater replaced by a release: Windows refuses to delete a running
// program, so its own file is moved aside into backup/ (where the copy
// kept for a rollback lies), and its name is free for the new one.
TEST(Win32HeldFiles, TheRunningUpdaterMovesItsOwnFileAsideInsteadOfDeletingIt)
{
    test::TempFolder folder;
    const std::string updater = folder.path("UPDATER.EXE");
    std::filesystem::copy_file(test::fsPath(helperPath()), test::fsPath(updater));
    folder.makeFolder("backup");
    const std::string original = folder.read("UPDATER.EXE");

    {
        OtherProcess running(updater, {"self-update"});
        EXPECT_EQ(running.exitCode(), 0u) << "see the helper's standard error";
    }
    const Listing backup = folder.listing("backup");
    std::string aside;
    for (const std::string& name : backup)
        if (name != "UPDATER.EXE")
            aside = name;
    EXPECT_EQ(backup, (Listing{"UPDATER.EXE", aside}));
    EXPECT_THAT(aside, ::testing::MatchesRegex("UPDATER\\.EXE\\.\\d+\\.old"));
    EXPECT_FALSE(folder.has("UPDATER.EXE"));
    EXPECT_EQ(folder.read("backup/UPDATER.EXE"), original);
    EXPECT_EQ(folder.read("backup/" + aside), original);

    // A rollback puts the kept copy back the way every file goes back.
    LocalFileSystem files;
    files.moveNoReplace(folder.path("backup/UPDATER.EXE"), updater);
    EXPECT_EQ(folder.read("UPDATER.EXE"), original);
}

}  // namespace
}  // namespace updater
