// A GET into a small disk of its own (a tmpfs, mounted by the test as root,
// as only Linux lets a test do): the disk's free space refuses a file before
// any data, and a write that finds the disk full ends with a clear text.
// Each ends the command in state 11 and leaves nothing behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "transfer_fixture.h"

namespace updater::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// A small file system of its own (a tmpfs, which needs root to mount).
class SmallDisk : public TransferFixture {
protected:
    void TearDown() override
    {
        if (mounted_)
            umount2(disk_.c_str(), MNT_DETACH);
        TransferFixture::TearDown();
    }

    // Mounts a tmpfs of 1 MiB; false (errno set) when that is not allowed.
    bool mountSmallDisk()
    {
        disk_ = local_ + "/dysk";
        std::filesystem::create_directory(disk_);
        mounted_ = mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=1m") == 0;
        return mounted_;
    }

    std::vector<std::string> diskEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(disk_))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string disk_;
    bool mounted_ = false;
};

TEST_F(SmallDisk, AWriteThatFindsTheDiskFullEndsWithAClearTextAndLeavesNothing)
{
    if (!mountSmallDisk())
        GTEST_SKIP() << "no tmpfs can be mounted here (it needs root): " << std::strerror(errno);
    startServer();
    server_->putFile("qv_1/duzy.zip", randomBytes(4 * 1024 * 1024));
    // The check of the announced size is passed, so the writes meet the full disk.
    control_.setFreeSpaceProbe([](const std::string&) { return std::uint64_t{1} << 40; });

    const std::vector<int> states = run(getCommand("qv_1/duzy.zip", disk_ + "/duzy.zip"));
    EXPECT_EQ(states.back(), 11);
    EXPECT_THAT(control_.responseInfo(), HasSubstr("za mało miejsca na dysku"));
    EXPECT_THAT(control_.responseInfo(), HasSubstr(disk_ + "/duzy.zip"));
    EXPECT_THAT(diskEntries(), IsEmpty()) << "a partial file was left";
}

TEST_F(SmallDisk, TheFileSystemsOwnFreeSpaceRefusesAnyAnnouncedFile)
{
    if (!mountSmallDisk())
        GTEST_SKIP() << "no tmpfs can be mounted here (it needs root): " << std::strerror(errno);
    startServer();
    server_->putFile("qv_1/maly.zip", randomBytes(10));

    const std::vector<int> states = run(getCommand("qv_1/maly.zip", disk_ + "/maly.zip"));
    EXPECT_EQ(states.back(), 11) << "1 MiB free is below the floor";
    EXPECT_THAT(states, Not(Contains(7)));
    EXPECT_THAT(control_.responseInfo(), HasSubstr("za mało miejsca na dysku"));
    EXPECT_THAT(diskEntries(), IsEmpty());
}

}  // namespace
}  // namespace updater::testing
