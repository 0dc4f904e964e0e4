// The zip extractor's contract on Windows: the one member under its own name,
// in its sub-folders, through a temporary file renamed into place, with the
// archive's time; archives and folders with Polish names and long paths.
#include "zip_extractor.h"

#include <ctime>

#include "file_times.h"
#include "win32_test_support.h"
#include "zip_fixture.h"

namespace updater {
namespace {

using test::ZipMember;
using Listing = std::set<std::string>;

class Win32ZipExtractorTest : public ::testing::Test {
protected:
    void SetUp() override { folder_.makeFolder("Program/upd"); }

    // An archive written under a plain name, then given `name`.
    std::string archive(const std::string& name, const std::vector<ZipMember>& members)
    {
        // The flags of 0 make this move fail when the name is already taken, so a test has to give
        // each archive its own name. The parent folder of `name` must exist beforehand, since
        // nothing here makes it. The path that comes back is ready to hand to extract().
        test::writeZip(folder_.path("plain.zip"), members);
        EXPECT_TRUE(MoveFileExW(win32::longPath(folder_.path("plain.zip")).c_str(),
                                win32::longPath(folder_.path(name)).c_str(), 0));
        return folder_.path(name);
    }

    test::TempFolder folder_;
    ZipExtractor unzip_{[](const std::string&) { return std::optional<std::uint64_t>(); }, 0};
};

TEST_F(Win32ZipExtractorTest, WritesTheMemberIntoItsSubFolderWithTheArchivesTime)
{
    ZipMember member("DANE/Żółty/NOWY.DAT", "zawartość");
    // A whole second counted from 1970 in UTC, so the check at the end compares the same number
    // and no time zone enters into it.
    member.extendedTime = 1784109600;
    const std::string zip = archive("Program/upd/nowy.dat.zip", {member});

    // The target is spelled in capitals although the folder on disk is Program/upd; the files must
    // still land in that folder.
    const UnzipResult result = unzip_.extract(zip, folder_.path("PROGRAM/UPD"));
    ASSERT_TRUE(result.extracted()) << result.message;
    EXPECT_EQ(result.memberName, "DANE/Żółty/NOWY.DAT");
    // The archive lies in its own target folder and so appears in the listing. Comparing the full
    // set also shows that no temporary file stayed behind.
    EXPECT_EQ(folder_.listing("Program/upd"),
              (Listing{"DANE/", "DANE/Żółty/", "DANE/Żółty/NOWY.DAT", "nowy.dat.zip"}));
    EXPECT_EQ(folder_.read("Program/upd/DANE/Żółty/NOWY.DAT"), "zawartość");
    EXPECT_EQ(test::modifiedAt(folder_.path("Program/upd/DANE/Żółty/NOWY.DAT")), 1784109600);
}

TEST_F(Win32ZipExtractorTest, ReplacesAFileOfAnyCaseKeepingItsName)
{
    folder_.makeFolder("Program/upd/Dane");
    folder_.write("Program/upd/Dane/nowy.dat", "stara");
    // The member's name has a backslash as its separator and capitals throughout. It must still
    // find Dane/nowy.dat and change its content, while both names on disk keep their spelling.
    const std::string zip = archive("Program/upd/nowy.zip", {ZipMember("DANE\\NOWY.DAT", "nowa")});

    const UnzipResult result = unzip_.extract(zip, folder_.path("Program/upd"));
    ASSERT_TRUE(result.extracted()) << result.message;
    EXPECT_EQ(folder_.listing("Program/upd"), (Listing{"Dane/", "Dane/nowy.dat", "nowy.zip"}));
    EXPECT_EQ(folder_.read("Program/upd/Dane/nowy.dat"), "nowa");
}

TEST_F(Win32ZipExtractorTest, OpensAnArchiveWithPolishLettersOnALongPath)
{
    // This start is 11 characters long, so the slash after it stands at index 11. The loop below
    // searches from 12 and thus first stops after the first added level, because Program and
    // Program/upd already exist from SetUp.
    std::string deep = "Program/upd";
    for (int level = 0; level < 12; ++level)
        deep += "/Źdźbło łąki nr " + std::to_string(level);
    folder_.makeFolder("plain");
    const std::string zip = archive("plain/Książka.zip", {ZipMember("KSIĄŻKA.TXT", "treść")});
    // The target folder, past 260 characters.
    for (std::size_t at = deep.find('/', 12); at != std::string::npos; at = deep.find('/', at + 1))
        CreateDirectoryW(win32::longPath(folder_.path(deep.substr(0, at))).c_str(), nullptr);
    // CreateDirectoryW makes one level at a time, so the parents have to come first, from the top
    // down. No slash follows the last level, so the loop leaves it to this call, which would fail
    // if a parent were missing.
    ASSERT_TRUE(CreateDirectoryW(win32::longPath(folder_.path(deep)).c_str(), nullptr));
    ASSERT_GT(folder_.path(deep).size(), 260u);

    const UnzipResult result = unzip_.extract(zip, folder_.path(deep));
    ASSERT_TRUE(result.extracted()) << result.message;
    EXPECT_EQ(result.memberName, "KSIĄŻKA.TXT");
    EXPECT_NE(GetFileAttributesW(win32::longPath(folder_.path(deep + "/KSIĄŻKA.TXT")).c_str()),
              INVALID_FILE_ATTRIBUTES);
}

TEST_F(Win32ZipExtractorTest, RefusalsLeaveNothingBehind)
{
    const std::string missing = folder_.path("Program/upd/brak.zip");
    UnzipResult result = unzip_.extract(missing, folder_.path("Program/upd"));
    EXPECT_EQ(result.status, UnzipStatus::CannotOpen);
    EXPECT_THAT(result.message, ::testing::HasSubstr("brak.zip"));

    // The refusals share one folder and nothing is cleaned between them, so the single listing
    // further down judges them together.
    const std::string two = archive("Program/upd/dwa.zip", {ZipMember("A.TXT", "a"), ZipMember("B.TXT", "b")});
    result = unzip_.extract(two, folder_.path("Program/upd"));
    EXPECT_EQ(result.status, UnzipStatus::NotOneMember);
    EXPECT_EQ(result.message, "Archiwum nie zawiera dokładnie jednego pliku (2 pliki w archiwum)");

    const std::string escape = archive("Program/upd/ucieczka.zip", {ZipMember("../poza.txt", "x")});
    result = unzip_.extract(escape, folder_.path("Program/upd"));
    EXPECT_EQ(result.status, UnzipStatus::UnsafeName);

    folder_.write("Program/upd/plik", "not a folder");
    // The file "plik" already holds the place where the member needs a folder PLIK, as the two
    // names differ in case alone.
    const std::string blocked = archive("Program/upd/zablokowany.zip", {ZipMember("PLIK/X.TXT", "x")});
    result = unzip_.extract(blocked, folder_.path("Program/upd"));
    EXPECT_EQ(result.status, UnzipStatus::WriteFailed);

    // What remains is the three archives made in this folder and the file "plik" written by the
    // test. brak.zip was never made, and there is no trace of A.TXT, B.TXT, X.TXT or a temporary
    // file.
    EXPECT_EQ(folder_.listing("Program/upd"), (Listing{"dwa.zip", "plik", "ucieczka.zip", "zablokowany.zip"}));
    const std::string one = archive("Program/jeden.zip", {ZipMember("A.TXT", "a")});
    result = unzip_.extract(one, folder_.path("Program/brak"));
    EXPECT_EQ(result.status, UnzipStatus::WriteFailed);
}

TEST_F(Win32ZipExtractorTest, AMemberThatWouldLeaveTooLittleFreeIsRefusedBeforeWriting)
{
    // The probe reports 1000 bytes free and 500 must stay free. The member of 600 bytes would fit,
    // but it would leave 1000 - 600 = 400, which is under the reserve, so it is refused.
    ZipExtractor tight([](const std::string&) { return std::optional<std::uint64_t>(1000); }, 500);
    const std::string zip = archive("Program/upd/duzy.zip", {ZipMember("DUZY.DAT", std::string(600, 'x'))});
    const UnzipResult result = tight.extract(zip, folder_.path("Program/upd"));
    EXPECT_EQ(result.status, UnzipStatus::NoSpace);
    EXPECT_THAT(result.message, ::testing::HasSubstr("Brak miejsca na dysku: plik DUZY.DAT"));
    EXPECT_EQ(folder_.listing("Program/upd"), Listing{"duzy.zip"});
}

}  // namespace
}  // namespace updater

namespace updater {
namespace {

// A DOS time is local time of no stated zone, written here by the C
// library's idea of the zone: the unpacked file shows the same fields in
// local time, in winter and in summer alike.
class Win32ZipDosTimeTest : public Win32ZipExtractorTest, public ::testing::WithParamInterface<std::time_t> {};

TEST_P(Win32ZipDosTimeTest, TheUnpackedFileShowsTheDosTimeAsLocalTime)
{
    test::ZipMember member("CZAS.TXT", "x");
    // The member is given a DOS time and no extended time, so the file's time has to come from the
    // DOS fields.
    member.dosTime = GetParam();
    const std::string zip = archive("Program/upd/czas.zip", {member});
    const UnzipResult result = unzip_.extract(zip, folder_.path("Program/upd"));
    ASSERT_TRUE(result.extracted()) << result.message;

    std::tm fields{};
    const std::time_t moment = GetParam();
    // The expected text goes through the C library's zone, the same one the archive's fields were
    // written by. The comparison therefore holds even if that library and Windows disagree about
    // the zone's offset.
    ASSERT_EQ(localtime_s(&fields, &moment), 0);
    char recorded[32];
    std::strftime(recorded, sizeof recorded, "%Y-%m-%d %H:%M:%S", &fields);
    EXPECT_EQ(localModificationTime(folder_.path("Program/upd/CZAS.TXT")), recorded);
}

// One moment falls in winter time and one in summer time. Both are even seconds, which a DOS time
// can hold without rounding.
INSTANTIATE_TEST_SUITE_P(JanuaryAndJuly, Win32ZipDosTimeTest, ::testing::Values(1768471200, 1784109600));

}  // namespace
}  // namespace updater
