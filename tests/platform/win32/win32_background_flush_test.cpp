// Unpacked files go to disk on a thread of their own; the flush before the
// journal goes waits for them and tells the first that failed.
#include <atomic>
#include <thread>
#include <vector>

#include "background_flush.h"
#include "native_file.h"
#include "win32_test_support.h"

namespace updater {
namespace {

using win32::BackgroundFlush;
using win32::Handle;

std::atomic<int> gFlushed{0};
std::atomic<bool> gHold{false};
std::atomic<int> gFailuresLeft{0};

// Flushes for real, after a hold a test may release, and fails the first
// gFailuresLeft calls: the first with a full disk, the others denied.
BOOL testFlush(HANDLE file)
{
    while (gHold.load())
        Sleep(1);
    ++gFlushed;
    const int left = gFailuresLeft.fetch_sub(1);
    if (left > 0) {
        static std::atomic<bool> firstFailed{false};
        SetLastError(firstFailed.exchange(true) ? ERROR_ACCESS_DENIED : ERROR_DISK_FULL);
        return FALSE;
    }
    return FlushFileBuffers(file);
}

// Opened as the extraction target opens its staged file.
Handle openStaged(const std::string& path)
{
    Handle file(CreateFileW(win32::longPath(path).c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(file.valid()) << path;
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file.get(), "abc", 3, &written, nullptr));
    return file;
}

// Nobody holds the file: it opens without sharing anything.
bool closedEverywhere(const std::string& path)
{
    return Handle(CreateFileW(win32::longPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr))
        .valid();
}

TEST(Win32BackgroundFlush, WaitReturnsOnceEveryFileIsFlushedAndClosedAndFilesMoveMeanwhile)
{
    test::TempFolder folder;
    gFlushed = 0;
    gFailuresLeft = 0;
    gHold = true;
    BackgroundFlush flush(testFlush);
    for (int i = 0; i < 4; ++i) {
        const std::string staged = folder.path(".unzip-" + std::to_string(i));
        flush.add(openStaged(staged), staged);
        // The rename into place does not wait for the flush.
        ASSERT_TRUE(MoveFileExW(win32::longPath(staged).c_str(),
                                win32::longPath(folder.path("FILE" + std::to_string(i) + ".DAT")).c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            << GetLastError();
    }
    EXPECT_EQ(gFlushed.load(), 0);
    std::thread release([] {
        Sleep(100);
        gHold = false;
    });
    flush.wait();
    EXPECT_EQ(gFlushed.load(), 4) << "wait returned before every file was flushed";
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(closedEverywhere(folder.path("FILE" + std::to_string(i) + ".DAT"))) << i;
    release.join();
}

TEST(Win32BackgroundFlush, TheFirstFailureIsToldAtTheWaitAndTheFilesAfterItAreStillFlushed)
{
    test::TempFolder folder;
    gFlushed = 0;
    gHold = false;
    gFailuresLeft = 2;
    BackgroundFlush flush(testFlush);
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(folder.path("file" + std::to_string(i)));
        flush.add(openStaged(paths.back()), paths.back());
    }
    try {
        flush.wait();
        ADD_FAILURE() << "the failed flushes went unnoticed";
    } catch (const FileSystemError& error) {
        EXPECT_TRUE(error.diskFull()) << error.description();
        EXPECT_THAT(error.description(), ::testing::HasSubstr(windowsPath(paths[0])));
    }
    EXPECT_EQ(gFlushed.load(), 4);
    for (const std::string& path : paths)
        EXPECT_TRUE(closedEverywhere(path)) << path;
    EXPECT_NO_THROW(flush.wait()) << "a failure is told once";

    // The flush goes on working after a failure, and its end flushes what
    // is left.
    const std::string late = folder.path("late");
    {
        gHold = true;
        BackgroundFlush ending(testFlush);
        ending.add(openStaged(late), late);
        gHold = false;
    }
    EXPECT_EQ(gFlushed.load(), 5);
    EXPECT_TRUE(closedEverywhere(late));
}

// Deleting, moving or replacing a file waits for its flush; other files and
// other folders do not.
TEST(Win32BackgroundFlush, ReleaseWaitsOnlyForTheFilesAtOrBelowThePath)
{
    test::TempFolder folder;
    folder.makeFolder("Upd/Dane");
    gFlushed = 0;
    gFailuresLeft = 0;
    gHold = true;
    BackgroundFlush flush(testFlush);
    const std::string held = folder.path("Upd/Dane/Nowy.dat");
    flush.add(openStaged(held), held);

    const struct {
        std::string path;
        bool waits;
    } cases[] = {
        {folder.path("Upd/Dane/Nowy.dat.bak"), false},
        {folder.path("Upd/Dan"), false},
        {folder.path("Upd/Dane2"), false},
        {folder.path("Inne"), false},
        {folder.path("UPD/DANE/NOWY.DAT"), true},
        {folder.path("upd/dane"), true},
        {folder.path("Upd/"), true},
        {windowsPath(held), true},
    };
    for (const auto& c : cases) {
        std::atomic<bool> returned{false};
        std::thread releasing([&] {
            flush.release(c.path);
            returned = true;
        });
        // One that need not wait returns at once, even on a busy machine;
        // one that must is given 50 ms to go wrong.
        for (int waited = 0; waited < (c.waits ? 50 : 2000) && !returned.load(); waited += 10)
            Sleep(10);
        EXPECT_EQ(returned.load(), !c.waits)
            << c.path << (c.waits ? " did not wait for the held file" : " waited for another file");
        gHold = false;  // the flush ends, and a release waiting for it
        releasing.join();
        flush.wait();
        EXPECT_EQ(gFlushed.load(), 1) << c.path;
        EXPECT_TRUE(closedEverywhere(held)) << c.path;
        // Held again for the next case.
        ASSERT_TRUE(DeleteFileW(win32::longPath(held).c_str()));
        gFlushed = 0;
        gHold = true;
        flush.add(openStaged(held), held);
    }
    gHold = false;
    flush.wait();
}

}  // namespace
}  // namespace updater
