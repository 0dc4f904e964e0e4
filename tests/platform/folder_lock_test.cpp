/*
 * Checks that a folder can be locked by one holder at a time through a lock file in it, and what
 * happens when that file cannot be made or opened for writing. A lock lasts as long as its
 * FolderLock object, so the tests take and free it by building and destroying objects.
 */
#include "folder_lock.h"

#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

#include "immutable_flag.h"
#include "run_error.h"
#include "temp_folder.h"

namespace updater {
namespace {

using test::setImmutable;

TEST(FolderLock, IsHeldByOneHolderAtATimeAndFreedWhenItGoes)
{
    test::TempFolder folder;
    // Held by pointer so that reset can free the lock in the middle of the test.
    auto first = std::make_unique<FolderLock>(folder.root());
    EXPECT_TRUE(folder.has("updater.lock"));
    // A second open of the lock file is a second holder, as in another process.
    EXPECT_THROW(FolderLock second(folder.root()), FolderBusy);

    first.reset();
    EXPECT_NO_THROW(FolderLock again(folder.root()));
    EXPECT_TRUE(folder.has("updater.lock")) << "the lock file stays for the next start";
}

TEST(FolderLock, ALockFileThatIsALinkIsNotFollowed)
{
    test::TempFolder folder;
    folder.write("elsewhere", "");
    ASSERT_EQ(symlink(folder.path("elsewhere").c_str(), folder.path("updater.lock").c_str()), 0);
    EXPECT_THROW(FolderLock lock(folder.root()), RunError);
}

TEST(FolderLock, AFolderThatCannotTakeTheLockFileIsReportedAndOneWithItStillLocks)
{
    test::TempFolder folder;
    folder.makeFolder("read-only");
    if (!setImmutable(folder.path("read-only"), true))
        GTEST_SKIP() << "the immutable attribute (chattr +i) is not allowed here";
    // With the attribute set, not even root can make a file in the folder, which file modes alone
    // would not ensure.
    EXPECT_THROW(FolderLock lock(folder.path("read-only")), RunError);
    // Cleared again, since the folder could not be deleted with the attribute on.
    setImmutable(folder.path("read-only"), false);

    // A lock file that cannot be opened for writing is locked read-only.
    folder.makeFolder("locked");
    folder.write("locked/updater.lock", "");
    ASSERT_TRUE(setImmutable(folder.path("locked/updater.lock"), true));
    EXPECT_NO_THROW(FolderLock lock(folder.path("locked")));
    setImmutable(folder.path("locked/updater.lock"), false);
}

}  // namespace
}  // namespace updater
