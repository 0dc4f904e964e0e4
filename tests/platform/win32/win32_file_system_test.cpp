/*
 * Runs the local file layer against real files in a temporary folder and checks the rules an
 * update rests on. Names match without regard to case, a name with "*" or "?" is not expanded, and
 * an entry already on disk keeps its spelling. Tests usually set files up through folder_, act
 * through files_, then compare folder_.listing(), which goes into subfolders and marks folders
 * with a final "/". Failures go through expectRunError, often followed by a check that the listing
 * is unchanged. The last test chains the operations on paths beyond the classic Windows length
 * limit.
 */
#include "local_file_system.h"

#include <set>
#include <tuple>

#include "file_times.h"
#include "pe_fixture.h"
#include "win32_test_support.h"

namespace updater {
namespace {

using test::expectRunError;
using Listing = std::set<std::string>;

class Win32FileSystemTest : public ::testing::Test {
protected:
    std::string path(const std::string& relative) const { return folder_.path(relative); }

    // GoogleTest builds a new fixture object for each test, so these two members carry nothing
    // over from one test to the next.
    test::TempFolder folder_;
    LocalFileSystem files_;
};

TEST_F(Win32FileSystemTest, ResolveGivesEachExistingComponentAsSpeltOnDisk)
{
    folder_.makeFolder("Data/Żółte");
    folder_.write("Data/Żółte/Cennik.dat", "x");
    // Besides the spelling, resolve turns "\" into "/" and folds a doubled slash, but keeps a
    // trailing one: "DATA//ŻÓŁTE/" gives "Data/Żółte/". The Polish letters show that the case rule
    // reaches beyond ASCII.
    const std::pair<const char*, const char*> cases[] = {
        {"DATA/ŻÓŁTE/CENNIK.DAT", "Data/Żółte/Cennik.dat"},
        {"data\\żółte\\cennik.dat", "Data/Żółte/Cennik.dat"},
        {"DATA//ŻÓŁTE/", "Data/Żółte/"},
        // From the first missing component on, the rest stays as given.
        {"DATA/NOWY/CENNIK.DAT", "Data/NOWY/CENNIK.DAT"},
        // A name with "*" or "?" is no pattern and no file: it stays missing.
        {"DAT?/ŻÓŁTE", "DAT?/ŻÓŁTE"},
        {"Data/*", "Data/*"},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(files_.resolve(path(given)), path(expected)) << given;
}

TEST_F(Win32FileSystemTest, ExistsFindsRegularFilesOfAnyCase)
{
    folder_.write("klient.exe", "x");
    folder_.makeFolder("Data");
    folder_.write("Data/x.dat", "x");
    // A folder does not count as existing here ("DATA" is false), and a file used as if it were a
    // folder ("klient.exe/X.DAT") gives false rather than an error. "KLIENT.EX?" would match
    // klient.exe if it were taken as a pattern.
    const std::pair<const char*, bool> cases[] = {
        {"klient.exe", true}, {"KLIENT.EXE", true},  {"DATA\\X.DAT", true},       {"data/X.DAT", true},
        {"DATA", false},      {"brak.exe", false},   {"BRAK/X.DAT", false},       {"klient.exe/X.DAT", false},
        {"KLIENT.EX?", false}, {"*.EXE", false},     {"Data/*", false},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(files_.exists(path(given)), expected) << given;
}

TEST_F(Win32FileSystemTest, HasAnyFileAndDeleteAllFilesTakeEveryRegularFileAndNoFolder)
{
    folder_.makeFolder("upd/sub");
    folder_.makeFolder("upd/empty.d");
    // A name with a leading dot, one with no extension and one with two dots make sure that the
    // choice of files does not depend on the shape of the name.
    for (const char* name : {"upd/.hidden", "upd/noext", "upd/INFO.DAT", "upd/klient.exe.zip", "upd/sub/x.txt"})
        folder_.write(name, "x");
    folder_.makeFolder("folders/sub");
    folder_.write("folders/sub/x.txt", "x");
    folder_.makeFolder("empty");
    // "folders" holds a file only in its subfolder, so false here means that the search does not
    // go down. A missing folder also gives false, not an error.
    const std::pair<const char*, bool> cases[] = {
        {"UPD", true}, {"folders", false}, {"empty", false}, {"brak", false},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(files_.hasAnyFile(path(given)), expected) << given;

    files_.deleteAllFiles(path("UPD"));
    // The deletion stays on one level too: sub/x.txt and both subfolders, the empty one included,
    // are left.
    EXPECT_EQ(folder_.listing("upd"), (Listing{"sub/", "sub/x.txt", "empty.d/"}));
}

TEST_F(Win32FileSystemTest, DeleteFileDeletesOneFileOfAnyCaseReadOnlyOrNot)
{
    folder_.write("klient.exe", "x");
    folder_.write("tylko.txt", "x");
    folder_.write("inny.exe", "x");
    // DeleteFileW refuses a read-only file with "access denied", so deleteFile has to deal with
    // this attribute itself for the test to pass.
    ASSERT_TRUE(SetFileAttributesW(win32::longPath(path("tylko.txt")).c_str(), FILE_ATTRIBUTE_READONLY));
    files_.deleteFile(path("KLIENT.EXE"));
    files_.deleteFile(path("TYLKO.TXT"));
    EXPECT_EQ(folder_.listing(), Listing{"inny.exe"});
}

TEST_F(Win32FileSystemTest, DeletesFailWhenThereIsNothingToDelete)
{
    folder_.makeFolder("empty");
    folder_.makeFolder("folder");
    folder_.write("AB.TXT", "x");
    // Deleting nothing is an error, not a quiet success. An empty and a missing folder, the two
    // cases where hasAnyFile also answers false, both end in FileNotFound; deleteFile on a folder
    // gives PathFileAccess instead.
    const std::pair<std::function<void()>, ErrorNumber> cases[] = {
        {[&] { files_.deleteAllFiles(path("empty")); }, ErrorNumber::FileNotFound},
        {[&] { files_.deleteAllFiles(path("brak")); }, ErrorNumber::FileNotFound},
        {[&] { files_.deleteFile(path("brak.exe")); }, ErrorNumber::FileNotFound},
        {[&] { files_.deleteFile(path("folder")); }, ErrorNumber::PathFileAccess},
        // Never a pattern: "A?.TXT" would match AB.TXT.
        {[&] { files_.deleteFile(path("A?.TXT")); }, ErrorNumber::FileNotFound},
        {[&] { files_.deleteFile(path("*.TXT")); }, ErrorNumber::FileNotFound},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        expectRunError(cases[i].first, cases[i].second, folder_.root());
    }
    // The unchanged listing matters as much as the error numbers: AB.TXT would be gone if either
    // pattern had been expanded before the failure.
    EXPECT_EQ(folder_.listing(), (Listing{"AB.TXT", "empty/", "folder/"}));
}

TEST_F(Win32FileSystemTest, OpenForReadingGivesTheBytesUnchanged)
{
    std::string content;
    // 7 and 256 have no common factor, so each run of 256 steps yields every byte value once, line
    // ends, zero and 0x1A among them. A stream that translated text or stopped at a special byte
    // would show here. The length also takes many reads of the 4096-byte buffer.
    for (int i = 0; i < 200000; ++i)
        content += static_cast<char>(i * 7 % 256);
    // The count 7 is needed because the text holds a zero byte, where a plain C string would end:
    // \r, \n, \0, \xff, e, n, d. The literal is split since "\xffend" would read the "e" as a
    // further hex digit.
    content.append("\r\n\0\xff"
                   "end",
                   7);
    folder_.write("Data.bin", content);

    const auto stream = files_.openForReading(path("DATA.BIN"));
    std::string read;
    char buffer[4096];
    while (const std::size_t got = stream->read(buffer, sizeof buffer))
        read.append(buffer, got);
    EXPECT_EQ(read, content);
    // Reading again at the end must keep giving 0, so a caller may repeat the call without an
    // error or stale bytes.
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 0u);
}

TEST_F(Win32FileSystemTest, OpenForReadingFailsWithoutCreatingAnything)
{
    folder_.makeFolder("folder");
    expectRunError([&] { files_.openForReading(path("brak.txt")); }, ErrorNumber::FileNotFound,
                   path("brak.txt") + " (" + win32Message(ERROR_FILE_NOT_FOUND) + ")");
    // The path is given as "FOLDER" but looked for as "folder": the error names the entry as it is
    // spelt on disk.
    expectRunError([&] { files_.openForReading(path("FOLDER")); }, ErrorNumber::PathFileAccess, path("folder"));
    EXPECT_EQ(folder_.listing(), Listing{"folder/"});
}

TEST_F(Win32FileSystemTest, MakeFolderMakesOneNewFolder)
{
    files_.makeFolder(path("upd"));
    // An existing folder is an error in any case of letters, so a caller cannot use makeFolder to
    // mean "make it if needed". A missing parent is not made either, unlike in copyReplacing and
    // moveNoReplace.
    expectRunError([&] { files_.makeFolder(path("upd")); }, ErrorNumber::FileExists, path("upd"));
    expectRunError([&] { files_.makeFolder(path("UPD")); }, ErrorNumber::FileExists, path("upd"));
    expectRunError([&] { files_.makeFolder(path("brak/upd")); }, ErrorNumber::FileNotFound, path("brak/upd"));
    EXPECT_EQ(folder_.listing(), Listing{"upd/"});
}

TEST_F(Win32FileSystemTest, CopyReplacingKeepsTheTimeAndTheDestinationsNameAndMakesSubFolders)
{
    folder_.write("klient.exe", "new version");
    test::setModified(path("klient.exe"), 1600000000);
    folder_.write("klient.ex_", "old copy");
    folder_.makeFolder("backup/Nested");

    // The existing klient.ex_ keeps its spelling although the destination was given as KLIENT.EX_.
    files_.copyReplacing(path("KLIENT.EXE"), path("KLIENT.EX_"));
    // "NESTED" finds the existing Nested, while "A" and "B.DAT" are new and take the spelling
    // given, which leads to backup/Nested/A/B.DAT.
    files_.copyReplacing(path("klient.exe"), path("backup/NESTED/A/B.DAT"));

    EXPECT_EQ(folder_.listing(), (Listing{"backup/", "backup/Nested/", "backup/Nested/A/", "backup/Nested/A/B.DAT",
                                          "klient.exe", "klient.ex_"}));
    EXPECT_EQ(folder_.read("klient.ex_"), "new version");
    EXPECT_EQ(test::modifiedAt(path("klient.ex_")), 1600000000);
    EXPECT_EQ(test::modifiedAt(path("backup/Nested/A/B.DAT")), 1600000000);
}

TEST_F(Win32FileSystemTest, CopyReplacingFailuresLeaveTheDestinationAlone)
{
    folder_.write("klient.exe", "current");
    folder_.write("backup", "a file, not a folder");
    folder_.makeFolder("folder");
    folder_.write("kopia.exe", "old copy");
    const Listing before = folder_.listing();
    // In turn: a missing source, a folder as source, a folder as destination, and a destination
    // whose parent "backup" is a file. The last one gives PathNotFound, not FileNotFound, which
    // tells a file in the way from a folder that is just missing.
    const std::tuple<const char*, const char*, ErrorNumber> cases[] = {
        {"brak.exe", "kopia.exe", ErrorNumber::FileNotFound},
        {"folder", "kopia.exe", ErrorNumber::PathFileAccess},
        {"klient.exe", "folder", ErrorNumber::PathFileAccess},
        {"klient.exe", "backup/klient.exe", ErrorNumber::PathNotFound},
    };
    for (const auto& [source, destination, number] : cases) {
        SCOPED_TRACE(std::string(source) + " to " + destination);
        // Either the source or the destination may be the path at fault, so only their common root
        // is looked for in the description.
        expectRunError([&] { files_.copyReplacing(path(source), path(destination)); }, number, folder_.root());
        EXPECT_EQ(folder_.listing(), before) << "nothing made, no temporary file left";
        EXPECT_EQ(folder_.read("kopia.exe"), "old copy");
    }
}

TEST_F(Win32FileSystemTest, MoveNoReplaceMovesIntoAFreeNameMakingFolders)
{
    folder_.makeFolder("upd/DATA");
    folder_.write("upd/KLIENT.EXE", "new version");
    folder_.write("upd/DATA/X.DAT", "data");

    files_.moveNoReplace(path("UPD/klient.exe"), path("KLIENT.EXE"));
    // The mixed separators in the source are accepted, and the missing DATA folder is made on the
    // way. The source folder upd/DATA stays behind empty, as the listing below shows.
    files_.moveNoReplace(path("upd/DATA\\X.DAT"), path("DATA\\X.DAT"));

    EXPECT_EQ(folder_.listing(), (Listing{"upd/", "upd/DATA/", "KLIENT.EXE", "DATA/", "DATA/X.DAT"}));
    EXPECT_EQ(folder_.read("KLIENT.EXE"), "new version");
}

TEST_F(Win32FileSystemTest, MoveNoReplaceNeverOverwrites)
{
    folder_.makeFolder("upd");
    folder_.write("upd/KLIENT.EXE", "new version");
    folder_.write("klient.exe", "current");
    folder_.write("INNY.DLL", "current dll");
    const Listing before = folder_.listing();
    // A taken name is refused whatever its case: "inny.dll" collides with INNY.DLL. For a missing
    // source no destination folder may be left behind, so "NOWY" must not turn up in the listing.
    const std::tuple<const char*, const char*, ErrorNumber> cases[] = {
        {"upd/KLIENT.EXE", "klient.exe", ErrorNumber::FileExists},
        {"upd/KLIENT.EXE", "KLIENT.EXE", ErrorNumber::FileExists},
        {"upd/KLIENT.EXE", "inny.dll", ErrorNumber::FileExists},
        {"upd/BRAK.EXE", "BRAK.EXE", ErrorNumber::FileNotFound},
        {"upd/BRAK.EXE", "NOWY/BRAK.EXE", ErrorNumber::FileNotFound},
        {"upd/KLIENT.EX?", "NOWY.EXE", ErrorNumber::FileNotFound},
    };
    for (const auto& [source, destination, number] : cases) {
        SCOPED_TRACE(std::string(source) + " to " + destination);
        expectRunError([&] { files_.moveNoReplace(path(source), path(destination)); }, number, folder_.root());
        EXPECT_EQ(folder_.listing(), before);
    }
    EXPECT_EQ(folder_.read("klient.exe"), "current");
    EXPECT_EQ(folder_.read("INNY.DLL"), "current dll");
    EXPECT_EQ(folder_.read("upd/KLIENT.EXE"), "new version");
}

TEST_F(Win32FileSystemTest, FileFactsLookNamesUpWithoutRegardToCase)
{
    test::writePeFile(path("klient.exe"), test::PeSpec{});
    folder_.write("plain.txt", "not an executable");

    EXPECT_EQ(files_.versionText(path("KLIENT.EXE")), "6.1.0.25");
    // A file without version data gives an empty text, while a missing file throws. Callers can
    // therefore tell "no version" from "no file".
    EXPECT_EQ(files_.versionText(path("PLAIN.TXT")), "");
    EXPECT_EQ(files_.modificationTime(path("KLIENT.EXE")), localModificationTime(path("klient.exe")));
    expectRunError([&] { files_.versionText(path("brak.exe")); }, ErrorNumber::FileNotFound, path("brak.exe"));
    expectRunError([&] { files_.versionText(path("KLIENT.EX?")); }, ErrorNumber::FileNotFound, "KLIENT.EX?");
    expectRunError([&] { files_.modificationTime(path("*.exe")); }, ErrorNumber::FileNotFound, "*.exe");
}

TEST_F(Win32FileSystemTest, KeepReplacingLinksTheFileUnderTheBackupNameAndSurvivesTheOriginalsDelete)
{
    folder_.write("klient.exe", "current version");
    test::setModified(path("klient.exe"), 1600000000);
    folder_.makeFolder("backup");
    folder_.write("backup/KLIENT.EXE", "backup of an earlier update");

    // The backup is asked for in lower case while KLIENT.EXE is already there; replacing it must
    // keep that spelling.
    files_.keepReplacing(path("KLIENT.EXE"), path("backup/klient.exe"));
    // The earlier backup is replaced under its own name, with no stray entry.
    EXPECT_EQ(folder_.listing("backup"), Listing{"KLIENT.EXE"});
    EXPECT_EQ(folder_.read("backup/KLIENT.EXE"), "current version");
    EXPECT_EQ(test::linkCount(path("klient.exe")), 2u) << "a hard link, not a copy";
    EXPECT_EQ(test::modifiedAt(path("backup/KLIENT.EXE")), 1600000000);

    // Keeping it again over a link of the same file changes nothing.
    files_.keepReplacing(path("klient.exe"), path("backup/KLIENT.EXE"));
    EXPECT_EQ(folder_.listing("backup"), Listing{"KLIENT.EXE"});

    // Deleting one hard link removes just that name. The data lives on under the other, which is
    // why a backup kept this way outlasts the original.
    files_.deleteFile(path("klient.exe"));
    EXPECT_EQ(folder_.read("backup/KLIENT.EXE"), "current version");
}

TEST_F(Win32FileSystemTest, KeepReplacingFailsOnAMissingSourceWithoutTouchingTheDestination)
{
    folder_.makeFolder("backup");
    folder_.write("backup/a.dll", "earlier backup");
    expectRunError([&] { files_.keepReplacing(path("a.dll"), path("backup/a.dll")); }, ErrorNumber::FileNotFound,
                   "a.dll");
    EXPECT_EQ(folder_.read("backup/a.dll"), "earlier backup");
}

// Paths past 260 characters, with Polish letters in every folder and name,
// through every operation of an update.
TEST_F(Win32FileSystemTest, LongPathsWithPolishNamesWorkThroughout)
{
    std::string deep = "Zażółć gęślą jaźń";
    for (int level = 0; level < 14; ++level)
        deep += "/Źdźbło łąki nr " + std::to_string(level);
    // size() counts UTF-8 bytes, where each Polish letter takes two. Windows counts UTF-16 units,
    // of which deep alone has 259, so the folder's root in front carries the path past 260.
    ASSERT_GT(path(deep).size(), 300u);
    const std::string file = deep + "/Książka.txt";

    folder_.write("źródło.txt", "treść");
    test::setModified(path("źródło.txt"), 1768471200);
    // The whole chain of folders down to backup is made by this call, and the source is found
    // although its Polish letters differ in case.
    files_.keepReplacing(path("ŹRÓDŁO.TXT"), path(deep + "/backup/ŹRÓDŁO.TXT"));
    files_.copyReplacing(path("źródło.txt"), path(file));
    files_.moveNoReplace(path(file), path(deep + "/Przeniesiona.txt"));

    const std::string moved = path(deep + "/Przeniesiona.txt");
    EXPECT_TRUE(files_.exists(moved));
    EXPECT_TRUE(files_.exists(path(deep + "/backup/źródło.txt")));
    EXPECT_EQ(files_.resolve(path(deep + "/PRZENIESIONA.TXT")), moved);
    // 1768471200 is 10:00 UTC on 15 January 2026, and the expected text says 11:00. The time is
    // local, so the test needs a zone one hour ahead of UTC in winter, such as Poland's.
    EXPECT_EQ(files_.modificationTime(moved), "2026-01-15 11:00:00");
    EXPECT_EQ(files_.versionText(moved), "");
    {
        // The inner block ends the stream's life before the deletions below, so the test does not
        // itself hold the file it wants to delete.
        const auto stream = files_.openForReading(moved);
        char buffer[32];
        EXPECT_EQ(std::string(buffer, stream->read(buffer, sizeof buffer)), "treść");
    }

    EXPECT_TRUE(files_.hasAnyFile(path(deep)));
    // Only the moved file lies directly in deep. The linked one in its backup folder survives this
    // call and is deleted by name afterwards.
    files_.deleteAllFiles(path(deep));
    EXPECT_FALSE(files_.exists(moved));
    files_.deleteFile(path(deep + "/BACKUP/ŹRÓDŁO.TXT"));
    EXPECT_FALSE(files_.hasAnyFile(path(deep + "/backup")));
}

}  // namespace
}  // namespace updater
