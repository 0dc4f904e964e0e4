/*
 * Tests finding files on a case-sensitive file system by names whose case may differ.
 * resolveIgnoringCase walks a path component by component and replaces each with the entry that
 * exists, until one is missing. findEntryIgnoringCase does the same for one name in an open
 * folder, and splitLastComponent separates a path from its last name. The fixture builds a small
 * folder tree for each test that uses it.
 */
#include "case_lookup.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace updater {
namespace {

class CaseLookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_.write("klient.exe", "x");
        folder_.write("żółw.txt", "x");
        folder_.makeFolder("Data");
        folder_.write("Data/x.dat", "x");
        folder_.makeFolder("dup");
        // Two entries that differ only in case, to test which one is chosen. This needs a file
        // system that keeps them apart.
        folder_.write("dup/klient.EXE", "x");
        folder_.write("dup/KLIENT.exe", "x");
    }

    test::TempFolder folder_;
};

struct LookupCase {
    const char* given;     // below the temporary folder
    const char* expected;  // below the temporary folder
};

TEST_F(CaseLookupTest, ResolvesEachComponentToTheExistingEntry)
{
    const LookupCase cases[] = {
        {"klient.exe", "klient.exe"},
        {"KLIENT.EXE", "klient.exe"},
        {"Klient.Exe", "klient.exe"},
        {"ŻÓŁW.TXT", "żółw.txt"},
        {"DATA/X.DAT", "Data/x.dat"},
        // A name from the manifest may use "\" for its sub-folder.
        {"DATA\\X.DAT", "Data/x.dat"},
        {"data//X.DAT", "Data/x.dat"},
        {"Data//x.dat", "Data/x.dat"},
        {"DATA/", "Data/"},
        // From the first missing component on, the rest stays as given, even
        // where a later name would exist.
        {"DATA/NOWY/X.DAT", "Data/NOWY/X.DAT"},
        {"BRAK/KLIENT.EXE", "BRAK/KLIENT.EXE"},
        {"BRAK\\DATA", "BRAK/DATA"},
        {"klient.exe/X.DAT", "klient.exe/X.DAT"},
        // The exact name wins; otherwise the first candidate in byte order.
        {"dup/klient.EXE", "dup/klient.EXE"},
        {"dup/KLIENT.exe", "dup/KLIENT.exe"},
        {"DUP/Klient.Exe", "dup/KLIENT.exe"},
        {"DUP/KLIENT.EXE", "dup/KLIENT.exe"},
    };
    for (const LookupCase& c : cases) {
        EXPECT_EQ(resolveIgnoringCase(folder_.path(c.given)), folder_.path(c.expected)) << "given " << c.given;
    }
}

TEST_F(CaseLookupTest, CreatesNothingWhenNamesAreMissing)
{
    // The listing is compared before and after, since a lookup of missing names must not create
    // folders.
    const auto before = folder_.listing();
    resolveIgnoringCase(folder_.path("NOWY/SUB/PLIK.TXT"));
    resolveIgnoringCase(folder_.path("Data/NOWY/"));
    EXPECT_EQ(folder_.listing(), before);
}

TEST_F(CaseLookupTest, KeepsRootAndRelativePaths)
{
    EXPECT_EQ(resolveIgnoringCase("/"), "/");
    EXPECT_EQ(resolveIgnoringCase(""), "");
    // A relative path depends on the working directory, which the whole process shares. It is
    // restored at the end, and the EXPECT before that does not leave the test on a mismatch.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder_.root());
    EXPECT_EQ(resolveIgnoringCase("DATA\\X.DAT"), "Data/x.dat");
    std::filesystem::current_path(previous);
}

TEST_F(CaseLookupTest, FindsAnEntryOfAnOpenFolder)
{
    const int fd = open(folder_.path("dup").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(findEntryIgnoringCase(fd, "klient.EXE"), "klient.EXE");
    // Neither entry matches exactly, so byte order decides: "K" (4B) comes before "k" (6B), which
    // gives "KLIENT.exe".
    EXPECT_EQ(findEntryIgnoringCase(fd, "KLIENT.EXE"), "KLIENT.exe");
    EXPECT_EQ(findEntryIgnoringCase(fd, "inny.exe"), std::nullopt);
    close(fd);
}

TEST(SplitLastComponentTest, SplitsAtTheLastSeparatorOfEitherKind)
{
    using Parts = std::pair<std::string, std::string>;
    EXPECT_EQ(splitLastComponent("/p/upd/*.*"), Parts("/p/upd", "*.*"));
    EXPECT_EQ(splitLastComponent("/p/upd/DATA\\X.DAT"), Parts("/p/upd/DATA", "X.DAT"));
    // The root keeps its slash as the folder part, while a name without a separator gives an empty
    // folder.
    EXPECT_EQ(splitLastComponent("/x"), Parts("/", "x"));
    EXPECT_EQ(splitLastComponent("x"), Parts("", "x"));
}

}  // namespace
}  // namespace updater
