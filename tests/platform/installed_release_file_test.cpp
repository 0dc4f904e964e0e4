/*
 * Checks the file that keeps the sequence number of the last installed release: when absent it
 * means none, when present it must be well formed, and a new number replaces the old one. The
 * tests store a number through one object or plant a file by hand, then judge by a new object's
 * answer or by what the folder holds.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include "installed_release_file.h"
#include "release_refusal.h"
#include "temp_folder.h"

namespace updater {
namespace {

using test::TempFolder;
using ::testing::HasSubstr;

TEST(InstalledReleaseFile, NoFileMeansNothingInstalledYet)
{
    TempFolder folder;
    EXPECT_EQ(InstalledReleaseFile(folder.root()).highestInstalled(), std::nullopt);
    EXPECT_TRUE(folder.listing().empty()) << "reading made a file";
}

TEST(InstalledReleaseFile, KeepsTheLastRecordAndNothingElse)
{
    TempFolder folder;
    InstalledReleaseFile record(folder.root());
    EXPECT_EQ(record.path(), folder.path("updater.state"));
    // Fourteen digits do not fit 32 bits, whose largest value is 4294967295.
    record.recordInstalled(20261201120000);
    EXPECT_EQ(folder.read("updater.state"), "release-sequence 20261201120000\n");
    record.recordInstalled(20261202080000);
    // A new object has to take the number from the file, so this shows that it was stored and not
    // just remembered.
    EXPECT_EQ(InstalledReleaseFile(folder.root()).highestInstalled(), 20261202080000u);
    EXPECT_EQ(folder.listing(), std::set<std::string>{"updater.state"});
}

TEST(InstalledReleaseFile, ALeftoverTemporaryFileIsReplacedNotWrittenThrough)
{
    TempFolder folder;
    folder.write("elsewhere", "untouched");
    ASSERT_EQ(::symlink(folder.path("elsewhere").c_str(), folder.path("updater.state.new").c_str()), 0);
    InstalledReleaseFile(folder.root()).recordInstalled(7);
    EXPECT_EQ(folder.read("elsewhere"), "untouched");
    EXPECT_EQ(folder.read("updater.state"), "release-sequence 7\n");
    EXPECT_FALSE(folder.has("updater.state.new"));
}

TEST(InstalledReleaseFile, ADamagedRecordIsRefusedByName)
{
    const std::vector<std::pair<const char*, std::function<void(const TempFolder&)>>> cases = {
        {"garbage", [](const TempFolder& f) { f.write("updater.state", "release-sequence twelve\n"); }},
        {"empty", [](const TempFolder& f) { f.write("updater.state", ""); }},
        {"too large", [](const TempFolder& f) { f.write("updater.state", std::string(100000, '1')); }},
        {"a folder", [](const TempFolder& f) { f.makeFolder("updater.state"); }},
        {"a link", [](const TempFolder& f) {
             // The link leads to a well-formed record, so a refusal must come from the link and
             // not from the content.
             f.write("other", "release-sequence 1\n");
             ASSERT_EQ(::symlink(f.path("other").c_str(), f.path("updater.state").c_str()), 0);
         }},
    };
    for (const auto& [name, make] : cases) {
        TempFolder folder;
        make(folder);
        try {
            InstalledReleaseFile(folder.root()).highestInstalled();
            // Reached when nothing was thrown; an exception of another type leaves the loop and
            // fails the test too.
            ADD_FAILURE() << name << ": accepted";
        } catch (const ReleaseRefusal& refusal) {
            EXPECT_EQ(refusal.reason(), RefusalReason::StateUnreadable) << name;
            EXPECT_THAT(refusal.description(),
                        HasSubstr("Nie można odczytać numeru zainstalowanego wydania z pliku " +
                                  folder.path("updater.state") + ": "))
                << name;
        }
    }
}

TEST(InstalledReleaseFile, AFailedWriteLeavesNoTemporaryFile)
{
    TempFolder folder;
    // A file cannot be renamed over a folder, so the new number cannot take its place, and a
    // temporary file made on the way has to be removed again.
    folder.makeFolder("updater.state/inside");
    EXPECT_THROW(InstalledReleaseFile(folder.root()).recordInstalled(7), RunError);
    EXPECT_FALSE(folder.has("updater.state.new"));
    EXPECT_TRUE(folder.has("updater.state/inside"));

    EXPECT_THROW(InstalledReleaseFile(folder.path("missing")).recordInstalled(7), RunError);
}

}  // namespace
}  // namespace updater
