// The updater's own files on Windows: the journal and records, the run log,
// and the free space a write must leave.
#include <functional>

#include "file_run_log.h"
#include "file_times.h"
#include "free_space.h"
#include "local_durable_files.h"
#include "win32_test_support.h"

namespace updater {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Listing = std::set<std::string>;

TEST(Win32DurableFiles, WritesAWholeRecordAndReadsItBack)
{
    test::TempFolder folder;
    LocalDurableFiles records;
    const std::string path = folder.path("updater.journal");
    // A missing record is an ordinary answer, nullopt, and not an error, unlike the cases in the
    // next test.
    EXPECT_EQ(records.read(path, 100), std::nullopt);

    records.write(path, "first\n");
    records.write(path, "second, longer\n");
    // The second write replaces the first as a whole; nothing of "first" is left in front of it.
    // The 100 is the largest size in bytes the reader accepts.
    EXPECT_EQ(records.read(path, 100), "second, longer\n");
    EXPECT_EQ(folder.listing(), Listing{"updater.journal"}) << "a temporary file was left";
    EXPECT_NO_THROW(records.flushFileSystem(folder.root()));

    records.remove(path);
    records.remove(path);  // a record already gone is no failure
    EXPECT_EQ(folder.listing(), Listing{});
}

TEST(Win32DurableFiles, RefusesWhatIsNoRecordOfItsOwn)
{
    test::TempFolder folder;
    LocalDurableFiles records;
    // 101 bytes is one more than the limit of 100 passed below, so the check sits right at the
    // edge.
    folder.write("big", std::string(101, 'x'));
    folder.makeFolder("folder");

    const std::pair<const char*, std::function<void()>> cases[] = {
        {"a record larger than the limit", [&] { records.read(folder.path("big"), 100); }},
        {"a folder", [&] { records.read(folder.path("folder"), 100); }},
        {"a write into a missing folder", [&] { records.write(folder.path("brak/record"), "x"); }},
        {"a flush of a missing folder", [&] { records.flushFileSystem(folder.path("brak")); }},
    };
    for (const auto& [what, act] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(act(), RunError);
    }
    // The failed write must not have made the missing folder "brak" nor left a partial file.
    EXPECT_EQ(folder.listing(), (Listing{"big", "folder/"}));
}

TEST(Win32DurableFiles, AWriteOverARecordAnotherProgramHoldsFailsAndKeepsTheOldContent)
{
    test::TempFolder folder;
    LocalDurableFiles records;
    const std::string path = folder.path("updater.journal");
    records.write(path, "old");
    {
        // Sharing only FILE_SHARE_READ lets others read the file but not write, delete or replace
        // it while this handle is open. The handle closes at the end of the block, before the old
        // content is read back.
        const win32::Handle held(CreateFileW(win32::longPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
        // Without a valid handle nothing would be held, and the expected failure below would say
        // nothing about sharing.
        ASSERT_TRUE(held.valid());
        EXPECT_THROW(records.write(path, "new"), RunError);
    }
    EXPECT_EQ(records.read(path, 100), "old");
    EXPECT_EQ(folder.listing(), Listing{"updater.journal"}) << "a temporary file was left";
}

// A fixed moment handed to the log as its clock, so that the time stamp of its lines can be
// foretold.
constexpr std::time_t kMoment = 1765914665;

TEST(Win32RunLog, AppendsTimedLinesThroughTheMaskAndRotatesAtTheLimit)
{
    test::TempFolder folder;
    const std::string path = folder.path("updater.log");
    folder.write("updater.log", "earlier run\n");
    {
        // Replaces each occurrence of a six-character text. The search restarts from the front and
        // still ends, because "***" does not contain that text.
        const auto mask = [](std::string text) {
            for (auto at = text.find("s3cr3t"); at != std::string::npos; at = text.find("s3cr3t"))
                text.replace(at, 6, "***");
            return text;
        };
        FileRunLog log(path, mask, FileRunLog::kRotateAt, [] { return kMoment; });
        log.note("Serwer 127.0.0.1, użytkownik Skarvel");
        // The carriage return and the line feed each become a space, hence the two spaces in
        // "refused  second line": one note stays one line in the log. The mask is applied to the
        // same text.
        log.note("Błąd - 530:Login s3cr3t refused\r\nsecond line");
        EXPECT_TRUE(log.working());
    }
    // The stamp is formatted by the project's own function, so the comparison holds in any time
    // zone.
    const std::string stamp = formatLocalTime(kMoment);
    EXPECT_EQ(folder.read("updater.log"), "earlier run\n" + stamp + " Serwer 127.0.0.1, użytkownik Skarvel\n" +
                                              stamp + " Błąd - 530:Login *** refused  second line\n");

    folder.write("updater.log.1", "oldest\n");
    {
        // The log left by the first block is longer than the limit of 20 bytes, so it moves to
        // updater.log.1, replacing "oldest", and the note starts a new file. The empty mask shows
        // that one is not required.
        FileRunLog rotated(path, {}, 20);
        rotated.note("a new file");
    }
    EXPECT_THAT(folder.read("updater.log.1"), HasSubstr("earlier run"));
    EXPECT_THAT(folder.read("updater.log"), Not(HasSubstr("earlier run")));
    EXPECT_THAT(folder.read("updater.log"), HasSubstr("a new file"));

    // A log that cannot be opened must not stop the program: neither the constructor nor note()
    // throws, and working() is what tells the caller.
    FileRunLog missingFolder(folder.path("brak/updater.log"), {});
    missingFolder.note("nowhere to go");
    EXPECT_FALSE(missingFolder.working());
}

TEST(Win32FreeSpace, TheCallersFreeSpaceIsToldForAFolderAndNothingForAMissingOne)
{
    test::TempFolder folder;
    const std::optional<std::uint64_t> free = freeBytesIn(folder.root());
    ASSERT_TRUE(free.has_value());
    EXPECT_GT(*free, 0u);
    ULARGE_INTEGER available{};
    // The second argument receives the bytes available to the calling user, which can be less than
    // the disk's free total where quotas apply.
    ASSERT_TRUE(GetDiskFreeSpaceExW(win32::longPath(folder.root() + "/").c_str(), &available, nullptr, nullptr));
    // Others write meanwhile: the two answers lie close, not equal.
    const std::uint64_t system = available.QuadPart;
    // The larger value is put first because the difference of unsigned numbers would wrap round
    // instead of going negative. The tolerance, 256 << 20, is 268435456 bytes or 256 MiB.
    EXPECT_LT(*free > system ? *free - system : system - *free, std::uint64_t{256} << 20);
    EXPECT_EQ(freeBytesIn(folder.path("brak")), std::nullopt);
}

}  // namespace
}  // namespace updater
