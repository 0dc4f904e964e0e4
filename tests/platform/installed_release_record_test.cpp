/*
 * Checks the record of the installed release when it works through a LocalDurableFiles object
 * given to its constructor. Failures fall into two kinds: a file that can be read but holds no
 * proper record raises ReleaseRefusal, while something that is not a small plain file raises
 * RunError naming the path. The tests work in fresh temporary folders and compare the file's text
 * or a new object's answer.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

#include "installed_release.h"
#include "local_durable_files.h"
#include "release_refusal.h"
#include "temp_folder.h"

namespace updater {
namespace {

using test::TempFolder;
using ::testing::HasSubstr;

TEST(InstalledReleaseRecord, NoFileMeansNothingInstalledYet)
{
    TempFolder folder;
    LocalDurableFiles files;
    EXPECT_EQ(InstalledReleaseRecord(files, folder.root()).highestInstalled(), std::nullopt);
    EXPECT_TRUE(folder.listing().empty()) << "reading made a file";
}

TEST(InstalledReleaseRecord, KeepsTheLastRecordAndNothingElse)
{
    TempFolder folder;
    LocalDurableFiles files;
    InstalledReleaseRecord record(files, folder.root());
    EXPECT_EQ(record.path(), folder.path("updater.state"));
    record.recordInstalled(20261201120000);
    EXPECT_EQ(folder.read("updater.state"), "release-sequence 20261201120000\n");
    record.recordInstalled(20261202080000);
    EXPECT_EQ(InstalledReleaseRecord(files, folder.root()).highestInstalled(), 20261202080000u);
    // A temporary file left over from either write would show up here as a second name.
    EXPECT_EQ(folder.listing(), std::set<std::string>{"updater.state"});
}

TEST(InstalledReleaseRecord, ADamagedRecordIsRefusedByName)
{
    // The third text lacks just the line feed at the end and is refused too. A record cut short
    // can look like a smaller number: 120 cut after two digits reads as 12.
    for (const std::string& content :
         {std::string("release-sequence twelve\n"), std::string(""), std::string("release-sequence 12")}) {
        TempFolder folder;
        folder.write("updater.state", content);
        LocalDurableFiles files;
        try {
            InstalledReleaseRecord(files, folder.root()).highestInstalled();
            ADD_FAILURE() << content << ": accepted";
        } catch (const ReleaseRefusal& refusal) {
            EXPECT_EQ(refusal.reason(), RefusalReason::StateUnreadable) << content;
            // Compared whole, as the three contents give the same wording.
            EXPECT_EQ(refusal.description(), "Nie można odczytać numeru zainstalowanego wydania z pliku " +
                                                  folder.path("updater.state") + ": nieprawidłowa zawartość");
        }
    }
}

TEST(InstalledReleaseRecord, ARecordThatIsNoSmallFileIsARunError)
{
    const std::vector<std::pair<const char*, std::function<void(const TempFolder&)>>> cases = {
        {"too large", [](const TempFolder& f) { f.write("updater.state", std::string(100000, '1')); }},
        {"a folder", [](const TempFolder& f) { f.makeFolder("updater.state"); }},
        {"a link", [](const TempFolder& f) {
             // With a proper record behind the link, following it would return 1 and reach
             // ADD_FAILURE.
             f.write("other", "release-sequence 1\n");
             ASSERT_EQ(::symlink(f.path("other").c_str(), f.path("updater.state").c_str()), 0);
         }},
    };
    for (const auto& [name, make] : cases) {
        TempFolder folder;
        make(folder);
        LocalDurableFiles files;
        try {
            InstalledReleaseRecord(files, folder.root()).highestInstalled();
            ADD_FAILURE() << name << ": accepted";
        } catch (const RunError& error) {
            EXPECT_THAT(error.description(), HasSubstr(folder.path("updater.state"))) << name;
        }
    }
}

}  // namespace
}  // namespace updater
