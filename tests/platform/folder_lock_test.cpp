#include "folder_lock.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

#include "run_error.h"
#include "temp_folder.h"

namespace updater {
namespace {

// Sets or clears the immutable attribute, which not even root can get past;
// false where the file system or the process's capabilities refuse it.
bool setImmutable(const std::string& path, bool on)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

TEST(FolderLock, IsHeldByOneHolderAtATimeAndFreedWhenItGoes)
{
    test::TempFolder folder;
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
    EXPECT_THROW(FolderLock lock(folder.path("read-only")), RunError);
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
