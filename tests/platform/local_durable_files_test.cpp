/*
 * Exercises durable record storage against a real temporary folder. One LocalDurableFiles takes a
 * record through writing, replacing, reading and removing, and the folder's listing is compared
 * afterwards so that a leftover or lost entry shows. The refusals are gathered as callables in a
 * table, and each must end in a RunError.
 */
#include "local_durable_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "run_error.h"
#include "temp_folder.h"

namespace updater {
namespace {

using ::testing::HasSubstr;
using Listing = std::set<std::string>;

class LocalDurableFilesTest : public ::testing::Test {
protected:
    test::TempFolder folder_;
    LocalDurableFiles records_;
};

TEST_F(LocalDurableFilesTest, WritesAWholeRecordAndReadsItBack)
{
    const std::string path = folder_.path("updater.journal");
    // A missing record reads as nullopt, so a first run can tell it from an empty one without
    // catching anything.
    EXPECT_EQ(records_.read(path, 100), std::nullopt);

    records_.write(path, "first\n");
    records_.write(path, "second, longer\n");
    EXPECT_EQ(records_.read(path, 100), "second, longer\n");
    EXPECT_EQ(folder_.listing(), Listing{"updater.journal"}) << "a temporary file was left";
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    records_.remove(path);
    records_.remove(path);  // a record already gone is no failure
    EXPECT_EQ(folder_.listing(), Listing{});
}

TEST_F(LocalDurableFilesTest, RefusesWhatIsNoRecordOfItsOwn)
{
    // One byte over the limit of 100 used below, the smallest size that must be refused.
    folder_.write("big", std::string(101, 'x'));
    folder_.makeFolder("folder");
    ASSERT_EQ(symlink(folder_.path("big").c_str(), folder_.path("link").c_str()), 0);

    // The link is read with a limit of 1000, well above its target's 101 bytes, so size cannot be
    // the reason for that refusal.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"a record larger than the limit", [&] { records_.read(folder_.path("big"), 100); }},
        {"a folder", [&] { records_.read(folder_.path("folder"), 100); }},
        {"a link, never followed", [&] { records_.read(folder_.path("link"), 1000); }},
        {"a write into a missing folder", [&] { records_.write(folder_.path("brak/record"), "x"); }},
        {"a flush of a missing folder", [&] { records_.flushFileSystem(folder_.path("brak")); }},
    };
    for (const auto& [what, act] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(act(), RunError);
    }
    EXPECT_EQ(folder_.listing(), (Listing{"big", "folder/", "link"}));
    EXPECT_NO_THROW(records_.flushFileSystem(folder_.root()));
}

}  // namespace
}  // namespace updater
