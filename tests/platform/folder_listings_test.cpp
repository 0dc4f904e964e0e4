/*
 * Checks that looking up a folder entry by its upper-case name gives what the disk holds now, even
 * when the folder was looked up before and has changed since. The core is a table of changes run
 * by one loop: prepare the folder, look up once, change it, then look up again by path and by open
 * descriptor. Further tests cover a moved folder, more folders than are kept at once, and paths
 * that lead to no folder.
 */
#include "folder_listings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace updater {
namespace {

// Folders the listings are tried in: the usual temporary folder and, where
// the machine has one, a tmpfs (the temporary folder may lie on a file system
// whose listings are read each time instead of kept).
std::vector<std::filesystem::path> bases()
{
    std::vector<std::filesystem::path> found{std::filesystem::temp_directory_path()};
    // Write access is asked for because the tests make their folders there. Without it the
    // temporary folder is the one base tried.
    if (access("/dev/shm", W_OK) == 0)
        found.emplace_back("/dev/shm");
    return found;
}

// Writes an empty file, making its folder first when missing.
void put(const test::TempFolder& folder, const std::string& relative)
{
    std::filesystem::create_directories(std::filesystem::path(folder.path(relative)).parent_path());
    folder.write(relative, "");
}

void rename(const test::TempFolder& folder, const char* from, const char* to)
{
    // ASSERT returns from this helper alone, so after a failed rename the calling test goes on,
    // already marked as failed.
    ASSERT_EQ(std::rename(folder.path(from).c_str(), folder.path(to).c_str()), 0) << from << " -> " << to;
}

// A folder is looked up once (its listing kept from then on), changed behind
// the look-ups' back, and looked up again: the answer is the folder's as it
// is now.
struct ChangeCase {
    const char* what;
    std::function<void(const test::TempFolder&)> before;
    std::function<void(const test::TempFolder&)> change;
    const char* folder;       // below the temporary folder
    // Given in upper case, while the answer is the name as it is spelt on disk: PLIK.TXT finds
    // Plik.txt.
    const char* wantedUpper;  // looked up before and after the change
    const char* expected;     // nullptr: no entry
};

// Where several spellings match, the first in byte order is expected: P is 0x50 and p is 0x70, so
// PLIK.txt comes before plik.TXT. The last three cases change which folder the name d stands for,
// so a listing kept by path alone, with no check of the folder itself, would give the old folder's
// entries.
const ChangeCase kChanges[] = {
    {"a file made after the folder was read",
     [](const auto& f) { put(f, "d/inny.txt"); },
     [](const auto& f) { put(f, "d/Plik.txt"); },
     "d", "PLIK.TXT", "Plik.txt"},
    {"a folder made after",
     [](const auto& f) { f.makeFolder("d"); },
     [](const auto& f) { f.makeFolder("d/Dane"); },
     "d", "DANE", "Dane"},
    {"a file deleted after",
     [](const auto& f) { put(f, "d/plik.txt"); },
     [](const auto& f) { std::filesystem::remove(f.path("d/plik.txt")); },
     "d", "PLIK.TXT", nullptr},
    {"a file renamed away",
     [](const auto& f) { put(f, "d/plik.txt"); },
     [](const auto& f) { rename(f, "d/plik.txt", "d/inny.txt"); },
     "d", "PLIK.TXT", nullptr},
    {"a file renamed to the name",
     [](const auto& f) { put(f, "d/inny.txt"); },
     [](const auto& f) { rename(f, "d/inny.txt", "d/plik.TXT"); },
     "d", "PLIK.TXT", "plik.TXT"},
    {"a file moved in from another folder",
     [](const auto& f) { put(f, "e/Plik.txt"); f.makeFolder("d"); },
     [](const auto& f) { rename(f, "e/Plik.txt", "d/Plik.txt"); },
     "d", "PLIK.TXT", "Plik.txt"},
    {"a file moved out to another folder",
     [](const auto& f) { put(f, "d/plik.txt"); f.makeFolder("e"); },
     [](const auto& f) { rename(f, "d/plik.txt", "e/plik.txt"); },
     "d", "PLIK.TXT", nullptr},
    {"the first of several spellings deleted",
     [](const auto& f) { put(f, "d/PLIK.txt"); put(f, "d/plik.TXT"); },
     [](const auto& f) { std::filesystem::remove(f.path("d/PLIK.txt")); },
     "d", "PLIK.TXT", "plik.TXT"},
    {"a spelling earlier in byte order made",
     [](const auto& f) { put(f, "d/plik.TXT"); },
     [](const auto& f) { put(f, "d/PLIK.txt"); },
     "d", "PLIK.TXT", "PLIK.txt"},
    {"a Polish name made",
     [](const auto& f) { f.makeFolder("d"); },
     [](const auto& f) { put(f, "d/żółw.txt"); },
     "d", "ŻÓŁW.TXT", "żółw.txt"},
    {"the folder replaced by a new one of the same name",
     [](const auto& f) { put(f, "d/plik.txt"); },
     [](const auto& f) { rename(f, "d", "stary"); put(f, "d/inny.txt"); },
     "d", "PLIK.TXT", nullptr},
    {"the folder deleted and made again",
     [](const auto& f) { put(f, "d/plik.txt"); },
     [](const auto& f) { std::filesystem::remove_all(f.path("d")); put(f, "d/Plik.TXT"); },
     "d", "PLIK.TXT", "Plik.TXT"},
    {"another folder moved to the folder's name",
     [](const auto& f) { put(f, "d/inny.txt"); put(f, "e/PLIK.txt"); },
     [](const auto& f) { rename(f, "d", "stary"); rename(f, "e", "d"); },
     "d", "PLIK.TXT", "PLIK.txt"},
};

TEST(FolderListingsTest, SeesEveryChangeMadeAfterAFolderWasRead)
{
    for (const std::filesystem::path& base : bases()) {
        for (const ChangeCase& c : kChanges) {
            test::TempFolder folder("listings", base);
            c.before(folder);
            const std::string path = folder.path(c.folder);
            // The answer is dropped because this call is here to have the folder read before the
            // change. Without it the next look-up would be the first one and could not show a
            // stale listing.
            entryMatchingUpper(path, c.wantedUpper);
            c.change(folder);

            const std::optional<std::string> expected =
                c.expected ? std::optional<std::string>(c.expected) : std::nullopt;
            EXPECT_EQ(entryMatchingUpper(path, c.wantedUpper), expected) << c.what << " in " << base;
            const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            // The same question through a descriptor opened after the change, which must agree
            // with the answer by path.
            EXPECT_EQ(entryMatchingUpper(fd, c.wantedUpper), expected) << c.what << " in " << base << ", open";
            close(fd);
        }
    }
}

TEST(FolderListingsTest, AFolderMovedElsewhereIsAnsweredForUnderItsNewPath)
{
    for (const std::filesystem::path& base : bases()) {
        test::TempFolder folder("listings", base);
        put(folder, "d/plik.txt");
        EXPECT_EQ(entryMatchingUpper(folder.path("d"), "PLIK.TXT"), "plik.txt");
        // The folder read as d is now called e, and its content changes too. A stale listing would
        // still give plik.txt under e, and nothing may be found under d, which no longer exists.
        rename(folder, "d", "e");
        put(folder, "e/Nowy.txt");
        std::filesystem::remove(folder.path("e/plik.txt"));
        EXPECT_EQ(entryMatchingUpper(folder.path("e"), "NOWY.TXT"), "Nowy.txt") << base;
        EXPECT_EQ(entryMatchingUpper(folder.path("e"), "PLIK.TXT"), std::nullopt) << base;
        EXPECT_EQ(entryMatchingUpper(folder.path("d"), "NOWY.TXT"), std::nullopt) << base;
    }
}

// More folders than are kept at once: the ones read first are dropped and
// read again, never answered for from a listing that stopped being kept.
TEST(FolderListingsTest, StaysRightPastTheNumberOfFoldersKept)
{
    test::TempFolder folder("listings");
    constexpr int kFolders = 150;
    // Each folder is looked up while empty, and the files are made after the last of these
    // look-ups. In the third loop an answer of nullopt would therefore mean that an old, empty
    // listing was used.
    for (int i = 0; i < kFolders; ++i) {
        folder.makeFolder("d" + std::to_string(i));
        EXPECT_EQ(entryMatchingUpper(folder.path("d" + std::to_string(i)), "PLIK.TXT"), std::nullopt);
    }
    for (int i = 0; i < kFolders; ++i)
        put(folder, "d" + std::to_string(i) + "/plik.txt");
    for (int i = 0; i < kFolders; ++i)
        EXPECT_EQ(entryMatchingUpper(folder.path("d" + std::to_string(i)), "PLIK.TXT"), "plik.txt") << i;
}

TEST(FolderListingsTest, AMissingFolderHasNoEntries)
{
    test::TempFolder folder("listings");
    put(folder, "plik.txt");
    EXPECT_EQ(entryMatchingUpper(folder.path("brak"), "PLIK.TXT"), std::nullopt);
    // A path that names a file and not a folder is answered like a missing one, with no entry and
    // no exception.
    EXPECT_EQ(entryMatchingUpper(folder.path("plik.txt"), "PLIK.TXT"), std::nullopt);
}

}  // namespace
}  // namespace updater
