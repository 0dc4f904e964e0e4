/*
 * Extracts real archives inside a temporary folder on a POSIX system and checks both the returned
 * result and what is left on disk. A test resets the program and archives folders, writes an
 * archive with the zip fixture, runs the extractor and compares listings, contents, modes, times
 * or messages. Tables of cases repeat that cycle within one test, so the reset has to come before
 * a case prepares its files. Tests that expect a refusal without traces take a listing after the
 * preparation and before the extraction, so that a difference can come from the extractor alone.
 */
#include "zip_extractor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "immutable_flag.h"
#include "temp_folder.h"
#include "unzip_status_printer.h"
#include "zip_fixture.h"

namespace updater {
namespace {

using test::ZipMember;
using Listing = std::set<std::string>;

// A DOS time: even seconds, in local time as the archive stores it.
std::time_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    // The struct counts years from 1900 and months from 0, so March 2021 goes in as 121 and 2.
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    // A negative value lets mktime work out whether summer time applies on that date; 0 would
    // force winter time and could shift the result by an hour.
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

// 70000 bytes are more than 64 KiB, so a reader with a buffer of that size or less needs several
// rounds. The pattern repeats every 251 bytes, a prime number, so a lost or doubled block of a
// power of two shows: 4096 bytes, for one, shift the pattern by 80.
std::string sampleData()
{
    std::string data;
    for (int i = 0; i < 70000; ++i)
        data += static_cast<char>(i % 251);
    return data;
}

class ZipExtractorTest : public ::testing::Test {
protected:
    void SetUp() override { resetProgramFolder(); }

    // SetUp runs this before a test, and tests with a table of cases call it again for each case.
    // It clears these two folders and nothing else, so a test that makes something beside them,
    // such as "outside", removes that itself. On the first run there is nothing to delete, which
    // remove_all does not treat as an error.
    void resetProgramFolder()
    {
        std::filesystem::remove_all(folder_.path("program"));
        std::filesystem::remove_all(folder_.path("archives"));
        folder_.makeFolder("program/upd");
        folder_.makeFolder("archives");
    }

    // Builds the path and creates no file; a test that wants the archive to exist writes it there.
    std::string archive(const std::string& name = "plik.zip") const { return folder_.path("archives/" + name); }

    // The archive's path is taken as it is, while the target is relative to the temporary folder.
    // The whole result is kept in last_, so lastError() speaks of the latest call made through
    // this helper and not of direct calls to unzip_.
    UnzipStatus extract(const std::string& archivePath, const std::string& target = "program/upd/")
    {
        last_ = unzip_.extract(archivePath, folder_.path(target));
        return last_.status;
    }

    // The message of the last extraction.
    const std::string& lastError() const { return last_.message; }

    // lstat looks at a symbolic link itself and does not follow it. A failed call is recorded as a
    // test failure and the zeroed struct is returned, because an ASSERT cannot leave a function
    // that returns a value.
    struct stat statOf(const std::string& relative) const
    {
        struct stat info {};
        EXPECT_EQ(lstat(folder_.path(relative).c_str(), &info), 0) << relative;
        return info;
    }

    test::TempFolder folder_;
    ZipExtractor unzip_;
    UnzipResult last_;
};

TEST_F(ZipExtractorTest, WritesTheOneMemberUnderItsOwnName)
{
    // The cases cover data larger than 64 KiB, a name and content with Polish letters, and a file
    // of no bytes, which must still be created.
    const std::pair<std::string, std::string> cases[] = {
        {"KLIENT.EXE", sampleData()},
        {"ŻÓŁW.TXT", "żółw"},
        {"EMPTY.TXT", ""},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        resetProgramFolder();
        test::writeZip(archive(), {ZipMember{name, data}});
        // The message is streamed after extract() has run, so it belongs to this extraction.
        EXPECT_EQ(extract(archive()), UnzipStatus::Extracted) << lastError();
        EXPECT_EQ(lastError(), "");
        EXPECT_EQ(folder_.listing("program/upd"), Listing{name}) << "no temporary file left";
        EXPECT_EQ(folder_.read("program/upd/" + name), data);
    }
}

TEST_F(ZipExtractorTest, FindsTheArchiveAndTheTargetWithoutRegardToCase)
{
    // The archive and the folders exist in lower case and are asked for in capitals. On a
    // case-sensitive file system the system's own lookup would find neither.
    test::writeZip(archive("klient.exe.zip"), {ZipMember{"KLIENT.EXE", "new"}});
    EXPECT_EQ(extract(folder_.path("ARCHIVES/KLIENT.EXE.ZIP"), "PROGRAM/UPD/"), UnzipStatus::Extracted)
        << lastError();
    EXPECT_EQ(folder_.read("program/upd/KLIENT.EXE"), "new");
}

TEST_F(ZipExtractorTest, PutsAMemberOfASubFolderIntoThatSubFolder)
{
    folder_.makeFolder("program/upd/Data");
    // The first archive's DATA must be matched to the existing Data. For the second nothing exists
    // yet, so NOWY and SUB are made with the spelling of the archive. There is no reset in
    // between, so the listing holds both outcomes.
    test::writeZip(archive("a.zip"), {ZipMember{"DATA\\X.DAT", "x"}});
    test::writeZip(archive("b.zip"), {ZipMember{"NOWY/SUB/Y.DAT", "y"}});

    EXPECT_EQ(extract(archive("a.zip")), UnzipStatus::Extracted) << lastError();
    EXPECT_EQ(extract(archive("b.zip")), UnzipStatus::Extracted) << lastError();

    EXPECT_EQ(folder_.listing("program/upd"),
              (Listing{"Data/", "Data/X.DAT", "NOWY/", "NOWY/SUB/", "NOWY/SUB/Y.DAT"}));
}

TEST_F(ZipExtractorTest, ReplacesAFileOfAnyCaseKeepingItsName)
{
    // Where case matters to the file system, writing the member under its recorded name would
    // leave klient.exe and KLIENT.EXE side by side. The listing of a single name rules that out.
    folder_.write("program/upd/klient.exe", "old", 0700);
    test::writeZip(archive(), {ZipMember{"KLIENT.EXE", "new"}});

    EXPECT_EQ(extract(archive()), UnzipStatus::Extracted) << lastError();

    EXPECT_EQ(folder_.listing("program/upd"), Listing{"klient.exe"});
    EXPECT_EQ(folder_.read("program/upd/klient.exe"), "new");
}

// An empty `recorded` means the archive is written without a Unix mode, and an empty `replaced`
// means no file is there beforehand.
struct PermissionCase {
    std::optional<std::uint32_t> recorded;  // the member's Unix mode
    std::optional<mode_t> replaced;         // the mode of a file it replaces
    mode_t expected;
};

TEST_F(ZipExtractorTest, TakesRecordedPermissionBitsWithoutSetIdBits)
{
    // The recorded mode comes first, then the mode of the replaced file, then 0644. In 0100755 the
    // leading 0100000 marks a regular file and 0755 is what counts. 0104755 adds set-user-ID, and
    // 0103775 adds set-group-ID and the sticky bit; these must be gone, as must the set-user-ID of
    // a replaced file with 04750.
    const PermissionCase cases[] = {
        {0100755, std::nullopt, 0755},
        {0100640, 0777, 0640},
        {0104755, std::nullopt, 0755},
        {0103775, std::nullopt, 0775},
        {std::nullopt, std::nullopt, 0644},
        {std::nullopt, 0700, 0700},
        {std::nullopt, 04750, 0750},
    };
    for (const PermissionCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "recorded " << std::oct << c.recorded.value_or(0) << " replaced "
                                          << c.replaced.value_or(0));
        resetProgramFolder();
        if (c.replaced)
            folder_.write("program/upd/klient.exe", "old", *c.replaced);
        test::writeZip(archive(), {ZipMember{"KLIENT.EXE", "new", c.recorded}});
        ASSERT_EQ(extract(archive()), UnzipStatus::Extracted) << lastError();
        const std::string name = c.replaced ? "klient.exe" : "KLIENT.EXE";
        // The mask keeps the set-ID and sticky bits along with the permissions, so one left over
        // would fail the comparison. The expected modes are exact: with a umask of 022, a file
        // merely created with 0775 would end up as 0755.
        EXPECT_EQ(statOf("program/upd/" + name).st_mode & 07777, c.expected);
    }
}

TEST_F(ZipExtractorTest, TakesTheExtendedTimestampElseTheDosTime)
{
    // The seconds are even because a DOS time counts in steps of two; an odd value would not come
    // back unchanged.
    const std::time_t dosTime = localTime(2021, 3, 4, 5, 6, 8);
    const struct {
        std::optional<std::uint32_t> extended;
        std::time_t expected;
    } cases[] = {
        {std::nullopt, dosTime},
        {1600000001u, 1600000001},
    };
    for (const auto& c : cases) {
        resetProgramFolder();
        ZipMember member{"KLIENT.EXE", "new"};
        member.dosTime = dosTime;
        // The DOS time is set in both cases, so the second one shows that the extended timestamp
        // wins. Its 1600000001 is odd, which a DOS time could not have delivered.
        member.extendedTime = c.extended;
        test::writeZip(archive(), {member});
        ASSERT_EQ(extract(archive()), UnzipStatus::Extracted) << lastError();
        const struct stat info = statOf("program/upd/KLIENT.EXE");
        EXPECT_EQ(info.st_mtim.tv_sec, c.expected);
        // A fraction other than zero would mean that part of the moment of writing had survived,
        // since both sources hold whole seconds.
        EXPECT_EQ(info.st_mtim.tv_nsec, 0);
    }
}

TEST_F(ZipExtractorTest, FailsWhenTheTargetFolderIsMissing)
{
    test::writeZip(archive(), {ZipMember{"KLIENT.EXE", "new"}});
    // Taken after the archive is written and over the whole temporary folder, so a "brak" folder
    // made by the extractor would show up as a difference.
    const Listing before = folder_.listing();
    EXPECT_EQ(extract(archive(), "program/brak/"), UnzipStatus::WriteFailed);
    EXPECT_NE(lastError(), "");
    EXPECT_EQ(folder_.listing(), before);
}

// The result says how the extraction ended: after a success, the member's
// name as the archive records it; after a refusal, which one, in a message
// that says it in Polish and keeps the library's or the system's own text.
TEST_F(ZipExtractorTest, TheResultCarriesTheMembersNameOrTheRefusalAndItsCause)
{
    // This name differs from the one archive() gives by default, and no case writes it, so the
    // file is sure to be absent.
    const std::string missing = archive("brak.zip");
    // The whole message is compared, including the system's part in English. That wording is the C
    // locale's, which a program keeps as long as it does not call setlocale.
    const struct {
        const char* label;
        std::vector<ZipMember> members;  // none: the archive is not written
        std::string target;
        UnzipStatus status;
        std::string memberName;
        std::string message;
    } cases[] = {
        {"a file", {ZipMember{"KLIENT.EXE", "new"}}, "program/upd/", UnzipStatus::Extracted, "KLIENT.EXE", ""},
        {"a file in sub-folders", {ZipMember{"NOWY/SUB/Y.DAT", "y"}}, "program/upd/", UnzipStatus::Extracted,
         "NOWY/SUB/Y.DAT", ""},
        {"two members", {ZipMember{"A.TXT", "a"}, ZipMember{"B.TXT", "b"}}, "program/upd/",
         UnzipStatus::NotOneMember, "", "Archiwum nie zawiera dokładnie jednego pliku (2 pliki w archiwum)"},
        {"a parent folder", {ZipMember{"../escaped", "x"}}, "program/upd/", UnzipStatus::UnsafeName, "",
         "Niedozwolona nazwa pliku w archiwum (../escaped)"},
        {"a symbolic link", {ZipMember{"link", "../escaped", 0120777}}, "program/upd/",
         UnzipStatus::NotRegularFile, "", "Archiwum zawiera coś innego niż zwykły plik (link: to nie jest zwykły plik)"},
        {"a missing target folder", {ZipMember{"KLIENT.EXE", "new"}}, "program/brak/", UnzipStatus::WriteFailed,
         "", "Nie można zapisać rozpakowanego pliku (" + folder_.path("program/brak/") + ": No such file or directory)"},
        {"a missing archive", {}, "program/upd/", UnzipStatus::CannotOpen, "",
         "Nie można otworzyć archiwum albo jest ono uszkodzone (" + missing + ": No such file or directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        resetProgramFolder();
        const std::string path = c.members.empty() ? missing : archive();
        if (!c.members.empty())
            test::writeZip(path, c.members);

        // The extractor is called directly because the whole result is checked, not just its
        // status. A refusal must leave memberName empty.
        const UnzipResult result = unzip_.extract(path, folder_.path(c.target));

        EXPECT_EQ(result.status, c.status) << result.message;
        EXPECT_EQ(result.extracted(), c.status == UnzipStatus::Extracted);
        EXPECT_EQ(result.memberName, c.memberName);
        EXPECT_EQ(result.message, c.message);
    }
}

// How the message of a refusal ends, after the updater's own words in
// brackets: with nothing more, or with libzip's or the system's own text.
enum class Tail { None, LibraryText };

// A refusal: how its archive and program folder are made, and the updater's
// own words in the brackets of its message (the member's name may be among
// them; a system text that a test can foresee is written out).
struct RefusalCase {
    const char* label;
    // Runs after the reset. It has to write the archive to the path it is given, and it may also
    // put files, folders or links in the program folder's way.
    std::function<void(const test::TempFolder&, const std::string& archivePath)> make;
    UnzipStatus status;
    std::string ours;
    // Rows that leave this out expect the closing bracket straight after `ours`.
    Tail tail = Tail::None;
};

// The archive of one stored member whose compression method, in both of
// its headers, is `method`.
std::string storedWithMethod(std::uint16_t method)
{
    // The last argument is the size the headers declare; here it matches the 7 bytes of "payload",
    // so the method is the one thing out of order.
    std::string bytes = test::storedZipBytes("KLIENT.EXE", "payload", 7);
    const std::size_t central = bytes.find("PK\x01\x02");
    // The method is a two-byte field, low byte first, at offset 8 of the local header and offset
    // 10 of the central directory's header. Method 6 becomes the bytes 06 00. Both places are
    // changed, because headers that disagree could be refused for that reason instead.
    for (const std::size_t at : {std::size_t{8}, central + 10}) {
        bytes[at] = static_cast<char>(method & 0xFF);
        bytes[at + 1] = static_cast<char>(method >> 8);
    }
    return bytes;
}

// The updater's own words in a refusal are Polish: the user reads them
// behind "Pokaż szczegóły…", in unattended mode's detail line and in the
// log. Only a member's name and libzip's or the system's own text may be in
// another language.
TEST_F(ZipExtractorTest, EveryRefusalIsToldInTheUpdatersOwnPolishWords)
{
    using Folder = test::TempFolder;
    // These helpers return functions that run later, in the loop over the cases. The list is
    // captured by copy, since the argument is gone by then.
    const auto members = [](std::vector<ZipMember> list) {
        return [list](const Folder&, const std::string& path) { test::writeZip(path, list); };
    };
    const auto bytes = [](std::string content) {
        return [content](const Folder&, const std::string& path) { test::writeBytes(path, content); };
    };
    // The counts used below follow the Polish plural: 2 and 22 take "pliki", 5 and 12 take
    // "plików". 12 ends in 2 and still goes with 5, so looking at the last digit alone would not
    // do.
    const auto files = [](int count) {
        std::vector<ZipMember> list;
        for (int i = 0; i < count; ++i)
            list.emplace_back("PLIK" + std::to_string(i) + ".TXT", "x");
        return list;
    };
    // Longer than the 255 bytes that common file systems allow for one name, so making the folder
    // fails with ENAMETOOLONG.
    const std::string longFolder(300, 'A');
    const RefusalCase cases[] = {
        {"no member", bytes(test::emptyZipBytes()), UnzipStatus::NotOneMember, "0 plików w archiwum"},
        {"two members", members(files(2)), UnzipStatus::NotOneMember, "2 pliki w archiwum"},
        {"five members", members(files(5)), UnzipStatus::NotOneMember, "5 plików w archiwum"},
        {"twelve members", members(files(12)), UnzipStatus::NotOneMember, "12 plików w archiwum"},
        {"twenty-two members", members(files(22)), UnzipStatus::NotOneMember, "22 pliki w archiwum"},
        {"an empty name", bytes(test::storedZipBytes("", "x", 1)), UnzipStatus::UnsafeName, "pusta nazwa"},
        {"a parent folder", members({ZipMember{"../escaped", "x"}}), UnzipStatus::UnsafeName, "../escaped"},
        {"a folder entry", members({ZipMember::folderEntry("DATA/")}), UnzipStatus::NotRegularFile,
         "DATA/: to folder"},
        {"a symbolic link", members({ZipMember{"link", "../escaped", 0120777}}), UnzipStatus::NotRegularFile,
         "link: to nie jest zwykły plik"},
        {"a device", members({ZipMember{"device", "", 0020666}}), UnzipStatus::NotRegularFile,
         "device: to nie jest zwykły plik"},
        {"a sub-folder that is a symbolic link",
         [](const Folder& folder, const std::string& path) {
             // A failed ASSERT leaves just this function, and the case then goes on without its
             // archive. The link is named "data" and the member asks for DATA, so the message
             // shows the name found on disk.
             folder.makeFolder("outside");
             ASSERT_EQ(symlink(folder.path("outside").c_str(), folder.path("program/upd/data").c_str()), 0);
             test::writeZip(path, {ZipMember{"DATA/X.DAT", "x"}});
         },
         UnzipStatus::UnsafeName, "data: to dowiązanie symboliczne"},
        {"a sub-folder that is a file",
         [](const Folder& folder, const std::string& path) {
             // A plain file stands where the member needs a folder. It is found without regard to
             // case, and the reason given is ENOTDIR.
             folder.write("program/upd/data", "");
             test::writeZip(path, {ZipMember{"DATA/X.DAT", "x"}});
         },
         UnzipStatus::WriteFailed, std::string("data: ") + std::strerror(ENOTDIR)},
        {"a sub-folder that cannot be made", members({ZipMember{longFolder + "/X.DAT", "x"}}),
         UnzipStatus::WriteFailed, "utworzenie folderu " + longFolder + ": " + std::strerror(ENAMETOOLONG)},
        {"a folder in the file's place",
         [](const Folder& folder, const std::string& path) {
             // The folder is in the way of the final name, not of the temporary file, so the
             // failure comes at the renaming step and the message names that step.
             folder.makeFolder("program/upd/KLIENT.EXE");
             folder.write("program/upd/KLIENT.EXE/inside", "");
             test::writeZip(path, {ZipMember{"KLIENT.EXE", "new"}});
         },
         UnzipStatus::WriteFailed, std::string("zmiana nazwy na KLIENT.EXE: ") + std::strerror(EISDIR)},
        {"data shorter than declared",
         [](const Folder&, const std::string& path) {
             // The member really unpacks to 4000 bytes while the header promises 5000, so the data
             // ends 1000 bytes early.
             test::writeZip(path, {ZipMember{"KLIENT.EXE", std::string(4000, 'a')}});
             test::patchDeclaredSize(path, 5000);
         },
         UnzipStatus::BadData, "KLIENT.EXE: mniej danych, niż podaje nagłówek"},
        {"stored data longer than declared", bytes(test::storedZipBytes("KLIENT.EXE", std::string(100, 'x'), 10)),
         UnzipStatus::BadData, "KLIENT.EXE: więcej danych, niż podaje nagłówek"},
        {"data that fails its checksum",
         [](const Folder&, const std::string& path) {
             // One letter changes and the length does not, so the sizes still agree and only the
             // checksum can reveal it.
             std::string data = test::storedZipBytes("KLIENT.EXE", "payload", 7);
             data[data.find("payload")] = 'P';
             test::writeBytes(path, data);
         },
         UnzipStatus::BadData, "odczyt pliku z archiwum: ", Tail::LibraryText},
        {"an unsupported compression method", bytes(storedWithMethod(6)), UnzipStatus::BadData,
         "otwarcie pliku w archiwum: ", Tail::LibraryText},
        {"no archive", bytes("KLIENT.EXE|6.1.0.25\r\n"), UnzipStatus::CannotOpen,
         archive() + ": ", Tail::LibraryText},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.label);
        resetProgramFolder();
        // The reset deletes the link inside the program folder but not the folder it points to, so
        // that one is removed separately.
        std::filesystem::remove_all(folder_.path("outside"));
        c.make(folder_, archive());

        const UnzipResult result = unzip_.extract(archive(), folder_.path("program/upd/"));

        EXPECT_EQ(result.status, c.status) << result.message;
        // The status text and the updater's words are compared to the letter; what follows them
        // depends on `tail`.
        const std::string start = ZipExtractor::statusText(c.status) + " (" + c.ours;
        if (!result.message.starts_with(start) || !result.message.ends_with(")")) {
            ADD_FAILURE() << "expected: " << start << (c.tail == Tail::None ? ")" : "<libzip's text>)") << "\n"
                          << "     got: " << result.message;
            // The cut below relies on the start and the closing bracket both being there. With a
            // shorter message, substr could be asked to begin past the end and would throw.
            continue;
        }
        // What lies between the expected start and the closing bracket. When the message is the
        // start plus ")", the length comes to 0 and the text is empty.
        const std::string theirs = result.message.substr(start.size(), result.message.size() - start.size() - 1);
        if (c.tail == Tail::None) {
            EXPECT_EQ(theirs, "") << result.message;
        } else {
            EXPECT_NE(theirs, "") << "libzip's own text is kept: " << result.message;
        }
    }
}

// A target folder that takes no new file (immutable: not even root may add
// one) is named as the step that failed, with the system's reason.
TEST_F(ZipExtractorTest, ATargetFolderThatTakesNoFileIsToldInPolish)
{
    // The archive lies outside the folder that is about to be locked, so it can be written and
    // read whatever the flag says.
    test::writeZip(archive(), {ZipMember{"KLIENT.EXE", "new"}});
    if (!test::setImmutable(folder_.path("program/upd"), true))
        GTEST_SKIP() << "the immutable attribute (chattr +i) is not allowed here";

    const UnzipResult result = unzip_.extract(archive(), folder_.path("program/upd/"));
    // The flag is cleared before anything is checked. While it is set, neither the reset nor the
    // removal of the temporary folder could delete program/upd.
    test::setImmutable(folder_.path("program/upd"), false);

    EXPECT_EQ(result.status, UnzipStatus::WriteFailed);
    // An immutable folder answers with EPERM even to root, and the failing step is the creation of
    // the temporary file, before any data is written.
    EXPECT_EQ(result.message, "Nie można zapisać rozpakowanego pliku (utworzenie pliku tymczasowego: " +
                                  std::string(std::strerror(EPERM)) + ")");
}

// An archive that must not be unpacked: it is made in the archives folder,
// after the program folder has been reset.
struct HostileCase {
    const char* label;
    std::function<void(const test::TempFolder&, const std::string& archivePath)> make;
    // Where this is empty the test still demands a failure, a message and an unchanged folder.
    std::optional<UnzipStatus> expected;  // nothing where libzip decides which failure
};

TEST_F(ZipExtractorTest, HostileArchivesWriteNothing)
{
    using Folder = test::TempFolder;
    // The name must not be empty, because its first character is read. Without a mode the archive
    // records none, so the name alone decides about the member.
    const auto oneMember = [](std::string name, std::optional<std::uint32_t> mode = std::nullopt) {
        return [name, mode](const Folder& folder, const std::string& path) {
            // A leading "/" in the name stands for the temporary folder, so a
            // faulty extractor would write inside it, where the test looks.
            const std::string member = name.front() == '/' ? folder.root() + name : name;
            test::writeZip(path, {ZipMember{member, "payload", mode}});
        };
    };
    // Long and uniform, so it deflates well. Declaring 100 or 5000 bytes instead of 4000 puts the
    // header at odds with the data in one direction or the other.
    const std::string big(4000, 'a');
    const HostileCase cases[] = {
        {"parent folder", oneMember("../escaped"), UnzipStatus::UnsafeName},
        {"parent folder inside", oneMember("sub/../../escaped"), UnzipStatus::UnsafeName},
        {"parent folder with backslash", oneMember("..\\escaped"), UnzipStatus::UnsafeName},
        {"absolute path", oneMember("/escaped"), UnzipStatus::UnsafeName},
        {"absolute with backslash", oneMember("\\escaped"), UnzipStatus::UnsafeName},
        {"drive", oneMember("C:escaped"), UnzipStatus::UnsafeName},
        {"drive and root", oneMember("C:\\escaped"), UnzipStatus::UnsafeName},
        {"current folder", oneMember("./KLIENT.EXE"), UnzipStatus::UnsafeName},
        {"empty component", oneMember("DATA//KLIENT.EXE"), UnzipStatus::UnsafeName},
        {"symbolic link", oneMember("link", 0120777), UnzipStatus::NotRegularFile},
        {"device", oneMember("device", 0020666), UnzipStatus::NotRegularFile},
        {"fifo", oneMember("fifo", 0010644), UnzipStatus::NotRegularFile},
        {"folder only",
         [](const Folder&, const std::string& path) { test::writeZip(path, {ZipMember::folderEntry("DATA/")}); },
         UnzipStatus::NotRegularFile},
        {"two members",
         [](const Folder&, const std::string& path) {
             test::writeZip(path, {ZipMember{"A.TXT", "a"}, ZipMember{"B.TXT", "b"}});
         },
         UnzipStatus::NotOneMember},
        {"folder and file",
         [](const Folder&, const std::string& path) {
             // The folder entry counts as a member, so this makes two although a single file would
             // come out.
             test::writeZip(path, {ZipMember::folderEntry("DATA/"), ZipMember{"DATA/X.DAT", "x"}});
         },
         UnzipStatus::NotOneMember},
        {"no member",
         [](const Folder&, const std::string& path) { test::writeBytes(path, test::emptyZipBytes()); },
         UnzipStatus::NotOneMember},
        {"stored data longer than declared",
         [](const Folder&, const std::string& path) {
             test::writeBytes(path, test::storedZipBytes("KLIENT.EXE", std::string(100, 'x'), 10));
         },
         std::nullopt},
        {"deflated data longer than declared",
         [big](const Folder&, const std::string& path) {
             test::writeZip(path, {ZipMember{"KLIENT.EXE", big}});
             test::patchDeclaredSize(path, 100);
         },
         std::nullopt},
        {"deflated data shorter than declared",
         [big](const Folder&, const std::string& path) {
             test::writeZip(path, {ZipMember{"KLIENT.EXE", big}});
             test::patchDeclaredSize(path, 5000);
         },
         std::nullopt},
        {"damaged data",
         [](const Folder&, const std::string& path) {
             test::writeZip(path, {ZipMember{"KLIENT.EXE", sampleData()}});
             std::string bytes = test::readBytes(path);
             // The damage covers bytes 100 to 199 of the member's data and leaves the headers
             // alone. XOR with a value other than zero changes each of those bytes.
             const std::size_t data = test::firstMemberDataOffset(path);
             for (std::size_t i = data + 100; i < data + 200; ++i)
                 bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
             test::writeBytes(path, bytes);
         },
         std::nullopt},
        {"truncated archive",
         [](const Folder&, const std::string& path) {
             test::writeZip(path, {ZipMember{"KLIENT.EXE", sampleData()}});
             const std::string bytes = test::readBytes(path);
             // A zip keeps its central directory at the end, so half the file has lost it and
             // cannot be opened as an archive.
             test::writeBytes(path, bytes.substr(0, bytes.size() / 2));
         },
         UnzipStatus::CannotOpen},
        {"not an archive",
         [](const Folder&, const std::string& path) { test::writeBytes(path, "KLIENT.EXE|6.1.0.25\r\n"); },
         UnzipStatus::CannotOpen},
        {"missing archive", [](const Folder&, const std::string&) {}, UnzipStatus::CannotOpen},
        {"sub-folder that is a symbolic link out of the target",
         [](const Folder& folder, const std::string& path) {
             // The link leads out of the target but stays within the temporary folder, so a file
             // written through it would appear in the listing.
             folder.makeFolder("outside");
             ASSERT_EQ(symlink(folder.path("outside").c_str(), folder.path("program/upd/data").c_str()), 0);
             test::writeZip(path, {ZipMember{"DATA/escaped", "payload"}});
         },
         UnzipStatus::UnsafeName},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.label);
        resetProgramFolder();
        std::filesystem::remove_all(folder_.path("outside"));
        // For the missing archive this does nothing: the reset has just emptied the archives
        // folder, so the path leads to no file.
        c.make(folder_, archive());
        // Taken once the case is prepared, so the archive, the link and the "outside" folder are
        // already part of it. The later comparison then finds temporary files and new sub-folders
        // as well as the member itself.
        const Listing before = folder_.listing();

        const UnzipStatus result = extract(archive());

        EXPECT_NE(result, UnzipStatus::Extracted);
        if (c.expected) {
            EXPECT_EQ(result, *c.expected) << lastError();
        }
        EXPECT_NE(lastError(), "");
        EXPECT_EQ(folder_.listing(), before) << "nothing written, inside the target folder or out of it";
    }
}

}  // namespace
}  // namespace updater
