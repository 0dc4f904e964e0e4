// What a GET may store: a cap on one download and the free space it must
// leave behind (a disk that fills up on the way: small_disk_test.cpp). Each
// refusal ends the command in state 11 with a clear text and leaves nothing
// behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "download_limits.h"
#include "transfer_fixture.h"

namespace updater::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class DownloadLimit : public TransferFixture {};

TEST_F(DownloadLimit, AFileAnnouncedLargerThanTheCapIsRefusedBeforeAnyDataAndOnlyOnce)
{
    startServer();
    server_->putFile("qv_1/duzy.zip", randomBytes(100 * 1024));
    control_.setDownloadLimit(64 * 1024);

    const std::vector<int> states = run(getCommand("qv_1/duzy.zip", local_ + "/duzy.zip"));
    EXPECT_EQ(states.back(), 11);
    EXPECT_THAT(states, Not(Contains(7))) << "data came before the refusal";
    EXPECT_THAT(control_.responseInfo(), HasSubstr("przekracza rozmiar"));
    EXPECT_THAT(control_.responseInfo(), HasSubstr(local_ + "/duzy.zip"));
    EXPECT_TRUE(control_.endedOverLimit());
    EXPECT_THAT(localEntries(), IsEmpty());

    EXPECT_EQ(run(getCommand("qv_1/duzy.zip", local_ + "/duzy.zip")).back(), 12) << "the cap held for one GET only";
    EXPECT_FALSE(control_.endedOverLimit());
}

TEST_F(DownloadLimit, HoldsForTheNextGetAndNotForAListing)
{
    startServer();
    server_->putFile("qv_1/maly.zip", randomBytes(500));
    server_->putFile("qv_1/duzy.zip", randomBytes(100 * 1024));
    control_.setDownloadLimit(1000);

    EXPECT_EQ(run("DIR qv_1/").back(), 12) << "a listing is no GET";
    EXPECT_EQ(run(getCommand("qv_1/maly.zip", local_ + "/maly.zip")).back(), 12) << "a file within the cap";
    EXPECT_EQ(run(getCommand("qv_1/duzy.zip", local_ + "/duzy.zip")).back(), 12) << "the cap held for one GET only";
}

// The server announces no size: the GET stops as soon as more than the cap
// has come. The whole file would take a minute at this rate, far longer than
// run() waits.
TEST_F(DownloadLimit, AFileThatTurnsOutLargerStopsAsSoonAsTheCapIsPassed)
{
    FtpServerOptions options;
    options.noSize = true;
    options.throttleBytesPerSecond = 64 * 1024;
    startServer(options);
    server_->putFile("qv_1/duzy.zip", randomBytes(4 * 1024 * 1024));
    control_.setDownloadLimit(100 * 1024);

    const std::vector<int> states = run(getCommand("qv_1/duzy.zip", local_ + "/duzy.zip"));
    EXPECT_EQ(states.back(), 11);
    EXPECT_THAT(states, Contains(7));
    EXPECT_THAT(control_.responseInfo(), HasSubstr("przekracza rozmiar"));
    EXPECT_LE(control_.bytesReceived(), 100 * 1024) << "more than the cap was stored";
    EXPECT_EQ(control_.bytesTotal(), -1) << "the server announced no size";
    EXPECT_TRUE(control_.endedOverLimit());
    EXPECT_THAT(localEntries(), IsEmpty());
}

class FreeSpace : public TransferFixture {};

TEST_F(FreeSpace, AGetThatWouldLeaveLessThanTheFloorIsRefusedBeforeAnyData)
{
    startServer();
    server_->putFile("qv_1/a.zip", randomBytes(1000));
    server_->putFile("qv_1/b.zip", randomBytes(50));
    std::mutex mutex;
    std::vector<std::string> asked;
    control_.setFreeSpaceProbe([&](const std::string& folder) {
        const std::lock_guard lock(mutex);
        asked.push_back(folder);
        return kFreeSpaceFloor + 100;
    });

    const std::vector<int> states = run(getCommand("qv_1/a.zip", local_ + "/a.zip"));
    EXPECT_EQ(states.back(), 11);
    EXPECT_THAT(states, Not(Contains(7))) << "data came before the refusal";
    EXPECT_THAT(control_.responseInfo(), HasSubstr("za mało miejsca na dysku"));
    EXPECT_THAT(localEntries(), IsEmpty());

    EXPECT_EQ(run(getCommand("qv_1/b.zip", local_ + "/b.zip")).back(), 12) << "50 bytes leave enough";
    const std::lock_guard lock(mutex);
    EXPECT_THAT(asked, ::testing::Each(local_));
}

}  // namespace
}  // namespace updater::testing
