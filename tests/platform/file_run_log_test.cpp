/*
 * Checks a log that appends a timed, masked line to a file for a note and gives up without an
 * error when it cannot write. The tests build logs on paths in a temporary folder or on a device,
 * call note and read the files back. Inner scopes end one log before the file is read or opened
 * again.
 */
#include "file_run_log.h"

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "file_times.h"
#include "temp_folder.h"

namespace updater {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::time_t kMoment = 1765914665;

TEST(FileRunLog, AppendsTimedLinesThroughTheMask)
{
    test::TempFolder folder;
    const std::string path = folder.path("updater.log");
    folder.write("updater.log", "earlier run\n");
    {
        const auto mask = [](std::string text) {
            // The search starts over after each replacement and ends because the asterisks do not
            // contain the sought text. Two secrets side by side, s3cr3ts3cr3t, thus become six
            // asterisks.
            for (auto at = text.find("s3cr3t"); at != std::string::npos; at = text.find("s3cr3t"))
                text.replace(at, 6, "***");
            return text;
        };
        FileRunLog log(path, mask, FileRunLog::kRotateAt, [] { return kMoment; });
        log.note("Serwer 127.0.0.1, użytkownik Skarvel");
        log.note("Błąd - 530:Login s3cr3ts3cr3t refused\r\nsecond line");
        EXPECT_TRUE(log.working());
    }
    const std::string stamp = formatLocalTime(kMoment);
    // The carriage return and the line feed each come out as one space, hence the two spaces after
    // refused: the note stays on one line of the log.
    EXPECT_EQ(folder.read("updater.log"), "earlier run\n" + stamp + " Serwer 127.0.0.1, użytkownik Skarvel\n" + stamp +
                                              " Błąd - 530:Login ****** refused  second line\n");
    EXPECT_THAT(folder.read("updater.log"), Not(HasSubstr("s3cr3t")));
}

TEST(FileRunLog, BeginsAnewOnceTheLimitIsReachedKeepingOneOldCopy)
{
    test::TempFolder folder;
    const std::string path = folder.path("updater.log");
    folder.write("updater.log.1", "oldest\n");
    folder.write("updater.log", std::string(100, 'x'));
    {
        // The 100 bytes are below the limit of 101, so this log appends. Its line takes the file
        // past the limit, which the next log on the same path then finds reached.
        FileRunLog below(path, {}, 101);
        below.note("still the same file");
    }
    EXPECT_THAT(folder.read("updater.log"), HasSubstr("still the same file"));
    EXPECT_EQ(folder.read("updater.log.1"), "oldest\n");
    {
        FileRunLog rotated(path, {}, 101);
        rotated.note("a new file");
    }
    EXPECT_THAT(folder.read("updater.log.1"), HasSubstr("still the same file"));
    EXPECT_THAT(folder.read("updater.log"), Not(HasSubstr("x")));
    EXPECT_THAT(folder.read("updater.log"), HasSubstr("a new file"));
}

TEST(FileRunLog, ALogThatCannotBeWrittenIsGivenUpSilently)
{
    test::TempFolder folder;
    FileRunLog missingFolder(folder.path("brak/updater.log"), {});
    missingFolder.note("nowhere to go");
    EXPECT_FALSE(missingFolder.working());

    // A link in the log's place is not followed.
    folder.write("target", "");
    ASSERT_EQ(symlink(folder.path("target").c_str(), folder.path("updater.log").c_str()), 0);
    FileRunLog link(folder.path("updater.log"), {});
    link.note("through a link");
    EXPECT_FALSE(link.working());
    EXPECT_EQ(folder.read("target"), "");

    // A full disk gives the log up at the first line that fails.
    FileRunLog full("/dev/full", {});
    // /dev/full can be opened, but a write to it fails with ENOSPC, so the failure first shows
    // here.
    full.note("no space");
    EXPECT_FALSE(full.working());
}

}  // namespace
}  // namespace updater
