// What publishing does on Windows only: the key file's owner, a file that
// another program holds, folders named in any of the ways Windows allows,
// and junctions (where the system lets the test make them: wine cannot).
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <cwctype>
#include <functional>
#include <vector>

#include "release_files.h"
#include "release_fixture.h"

namespace updater::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Makes the folder `link` a junction to the folder `target`; false where the
// system cannot (wine has no junctions).
bool makeJunction(const fs::path& target, const fs::path& link)
{
    fs::create_directories(link);
    // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS; the other flag opens the folder itself
    // rather than anything it leads to. Writing reparse data needs the write access.
    const win32::Handle folder(CreateFileW(widePath(link).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // A mount point's reparse data: the NT path it leads to, then the path
    // as shown, each ended by a null character.
    const std::wstring substitute = L"\\??\\" + fs::absolute(target).make_preferred().wstring();
    const std::wstring shown = fs::absolute(target).make_preferred().wstring();
    // Four words come before the text: offset and length of the NT path, then of the shown path,
    // in bytes and without the null characters. For C:\t the NT path has 8 characters, so the
    // words are 0, 16, 18 and 8: the second path starts after 16 bytes and a 2-byte null.
    std::vector<WORD> data{static_cast<WORD>(0), static_cast<WORD>(substitute.size() * 2),
                           static_cast<WORD>((substitute.size() + 1) * 2), static_cast<WORD>(shown.size() * 2)};
    data.insert(data.end(), substitute.begin(), substitute.end());
    data.push_back(0);
    data.insert(data.end(), shown.begin(), shown.end());
    data.push_back(0);
    // The 8 bytes in front are the header: a 4-byte tag, a 2-byte length and 2 reserved bytes that
    // stay zero. The length leaves the header out: for C:\t it is 36, in a buffer of 44.
    std::vector<unsigned char> buffer(8 + data.size() * 2);
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    const auto length = static_cast<WORD>(data.size() * 2);
    std::memcpy(buffer.data(), &tag, 4);
    std::memcpy(buffer.data() + 4, &length, 2);
    std::memcpy(buffer.data() + 8, data.data(), data.size() * 2);
    // DeviceIoControl needs somewhere to put this count when it is called without an OVERLAPPED,
    // even though nobody reads it.
    DWORD returned = 0;
    if (folder.valid() && DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                                          static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr))
        return true;
    std::error_code ignored;
    fs::remove(link, ignored);
    return false;
}

TEST_F(ReleaseFolders, AKeyIsItsMakersAndPublishesWithoutAWarning)
{
    addFile("klient.exe", "klient");
    const fs::path key = root_ / "maker.pem";
    const RunResult made = runTool({"keygen", utf8Path(key)});
    ASSERT_EQ(made.status, 0) << made.err;

    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(widePath(key).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                    nullptr, nullptr, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    // `owner` points into this descriptor and is not freed by itself, so the descriptor must
    // outlive the conversion to text below.
    const std::unique_ptr<void, LocalFreeing> held(descriptor);
    wchar_t* ownerText = nullptr;
    ASSERT_TRUE(ConvertSidToStringSidW(owner, &ownerText));
    const std::unique_ptr<wchar_t, LocalFreeing> heldText(ownerText);
    EXPECT_EQ(std::wstring(ownerText), currentUser());

    // The key goes in just as keygen left it, so this also checks that the publisher accepts the
    // owner and access that keygen gives.
    const RunResult published = runTool({"--key", utf8Path(key), utf8Path(source_), utf8Path(out_)});
    EXPECT_EQ(published.status, 0) << published.err;
    EXPECT_THAT(published.err, Not(HasSubstr("warning")));
}

TEST_F(ReleaseFolders, AFileAnotherProgramHoldsIsRefusedAndNothingIsWritten)
{
    addFile("klient.exe", "klient");
    addFile("held.dat", "held");
    // Held as a program holds a file it writes: nobody else may read it.
    const win32::Handle holder(CreateFileW(widePath(source_ / "held.dat").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // Without the hold the file would be readable and the run below would prove nothing, so the
    // test stops here. The handle stays open until the test ends.
    ASSERT_TRUE(holder.valid());

    const RunResult run = publish();
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("\"held.dat\" cannot be read"));
    // klient.exe could be read, yet not even the output folder is made: one unreadable file stops
    // the whole release before anything is written.
    EXPECT_FALSE(fs::exists(out_));
}

// The source folder as Windows lets a user name it besides its own path.
struct OtherSpelling {
    // Also the test's name in the suite below, so it may hold only letters, digits and
    // underscores.
    const char* what;
    std::function<std::string(const std::string& folder)> spell;
};

void PrintTo(const OtherSpelling& spelling, std::ostream* os) { *os << spelling.what; }

// The last spelling leaves the folder and comes back by name, as in C:\t\source\..\source, so it
// holds only while the fixture's source_ is named "source".
const OtherSpelling kOtherSpellings[] = {
    {"upper_case",
     [](const std::string& folder) {
         // Upper-cased as UTF-16, a character at a time; the bytes of a UTF-8 letter outside ASCII
         // could not be changed one by one.
         std::wstring upper = win32::toWide(folder);
         for (wchar_t& c : upper)
             c = static_cast<wchar_t>(std::towupper(c));
         return win32::fromWide(upper);
     }},
    {"backslashes", [](const std::string& folder) { return shownPath(folder); }},
    {"trailing_backslash", [](const std::string& folder) { return shownPath(folder) + "\\"; }},
    {"through_its_parent", [](const std::string& folder) { return folder + "\\..\\source"; }},
};

class OverlappingFolders : public ReleaseFolders, public testing::WithParamInterface<OtherSpelling> {};

TEST_P(OverlappingFolders, AreFoundHoweverTheSourceIsSpelt)
{
    addFile("klient.exe", "klient");
    // The output folder does not exist yet, so the overlap must be found from its path, here also
    // with mixed separators: the trailing backslash gives "source\/web".
    const std::string out = GetParam().spell(utf8Path(source_)) + "/web";
    const RunResult inside = runTool({utf8Path(source_), out});
    EXPECT_EQ(inside.status, 2);
    EXPECT_THAT(inside.err, HasSubstr("must not lie one inside the other"));
    EXPECT_THAT(inside.err, HasSubstr("the output folder " + shownPath(out)));
    EXPECT_FALSE(fs::exists(source_ / "web"));

    // Now the source has the odd spelling and the output the plain one. The same folder given
    // twice is refused with the same message as one inside the other.
    const RunResult same = runTool({GetParam().spell(utf8Path(source_)), utf8Path(source_)});
    EXPECT_EQ(same.status, 2);
    EXPECT_THAT(same.err, HasSubstr("must not lie one inside the other"));
}

INSTANTIATE_TEST_SUITE_P(Spellings, OverlappingFolders, testing::ValuesIn(kOtherSpellings),
                         [](const auto& info) { return std::string(info.param.what); });

// Junctions, which mkrelease never follows: in the source, in the output,
// and between the two.
TEST_F(ReleaseFolders, JunctionsAreRefusedAndNeverFollowed)
{
    addFile("klient.exe", "klient");
    const fs::path elsewhere = root_ / "elsewhere";
    // The file behind the junctions; its content is compared after the second run to show that
    // nothing was written or deleted through them.
    writeBytes(elsewhere / "victim", "keep");
    // This first attempt decides whether the system can make junctions; the later ones are
    // asserted, since by then it has been shown to.
    if (!makeJunction(elsewhere, source_ / "linked"))
        GTEST_SKIP() << "the system makes no junctions (wine)";

    RunResult run = publish();
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("\"linked\" is a symbolic link or junction"));
    EXPECT_FALSE(fs::exists(out_));
    // Removes the junction and not the folder it leads to. Left in place, it would make the next
    // run fail for the source's sake before the output was tested.
    fs::remove(source_ / "linked");

    fs::create_directories(out_);
    // qv_1 is the folder a first release is written to, so following the junction would put the
    // release in `elsewhere`.
    ASSERT_TRUE(makeJunction(elsewhere, out_ / "qv_1"));
    run = publish();
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, HasSubstr("qv_1 in the output folder is a symbolic link or junction"));
    EXPECT_EQ(treeBytes(elsewhere), (std::map<std::string, std::string>{{"victim", "keep"}}));
    fs::remove(out_ / "qv_1");

    // The path through `alias` does not begin with the source's path, yet alias\web is source\web.
    // Comparing the two texts would miss the overlap; the junction has to be resolved.
    ASSERT_TRUE(makeJunction(source_, root_ / "alias"));
    run = runTool({utf8Path(source_), utf8Path(root_ / "alias" / "web")});
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, HasSubstr("must not lie one inside the other"));
    fs::remove(root_ / "alias");
}

}  // namespace
}  // namespace updater::test
