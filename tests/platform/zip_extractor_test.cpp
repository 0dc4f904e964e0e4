#include "zip_extractor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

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
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return std::mktime(&parts);
}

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

    void resetProgramFolder()
    {
        std::filesystem::remove_all(folder_.path("program"));
        std::filesystem::remove_all(folder_.path("archives"));
        folder_.makeFolder("program/upd");
        folder_.makeFolder("archives");
    }

    std::string archive(const std::string& name = "plik.zip") const { return folder_.path("archives/" + name); }

    UnzipStatus extract(const std::string& archivePath, const std::string& target = "program/upd/")
    {
        last_ = unzip_.extract(archivePath, folder_.path(target));
        return last_.status;
    }

    // The message of the last extraction.
    const std::string& lastError() const { return last_.message; }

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
    const std::pair<std::string, std::string> cases[] = {
        {"KLIENT.EXE", sampleData()},
        {"ŻÓŁW.TXT", "żółw"},
        {"EMPTY.TXT", ""},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        resetProgramFolder();
        test::writeZip(archive(), {ZipMember{name, data}});
        EXPECT_EQ(extract(archive()), UnzipStatus::Extracted) << lastError();
        EXPECT_EQ(lastError(), "");
        EXPECT_EQ(folder_.listing("program/upd"), Listing{name}) << "no temporary file left";
        EXPECT_EQ(folder_.read("program/upd/" + name), data);
    }
}

TEST_F(ZipExtractorTest, FindsTheArchiveAndTheTargetWithoutRegardToCase)
{
    test::writeZip(archive("klient.exe.zip"), {ZipMember{"KLIENT.EXE", "new"}});
    EXPECT_EQ(extract(folder_.path("ARCHIVES/KLIENT.EXE.ZIP"), "PROGRAM/UPD/"), UnzipStatus::Extracted)
        << lastError();
    EXPECT_EQ(folder_.read("program/upd/KLIENT.EXE"), "new");
}

TEST_F(ZipExtractorTest, PutsAMemberOfASubFolderIntoThatSubFolder)
{
    folder_.makeFolder("program/upd/Data");
    test::writeZip(archive("a.zip"), {ZipMember{"DATA\\X.DAT", "x"}});
    test::writeZip(archive("b.zip"), {ZipMember{"NOWY/SUB/Y.DAT", "y"}});

    EXPECT_EQ(extract(archive("a.zip")), UnzipStatus::Extracted) << lastError();
    EXPECT_EQ(extract(archive("b.zip")), UnzipStatus::Extracted) << lastError();

    EXPECT_EQ(folder_.listing("program/upd"),
              (Listing{"Data/", "Data/X.DAT", "NOWY/", "NOWY/SUB/", "NOWY/SUB/Y.DAT"}));
}

TEST_F(ZipExtractorTest, ReplacesAFileOfAnyCaseKeepingItsName)
{
    folder_.write("program/upd/klient.exe", "old", 0700);
    test::writeZip(archive(), {ZipMember{"KLIENT.EXE", "new"}});

    EXPECT_EQ(extract(archive()), UnzipStatus::Extracted) << lastError();

    EXPECT_EQ(folder_.listing("program/upd"), Listing{"klient.exe"});
    EXPECT_EQ(folder_.read("program/upd/klient.exe"), "new");
}

struct PermissionCase {
    std::optional<std::uint32_t> recorded;  // the member's Unix mode
    std::optional<mode_t> replaced;         // the mode of a file it replaces
    mode_t expected;
};

TEST_F(ZipExtractorTest, TakesRecordedPermissionBitsWithoutSetIdBits)
{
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
        EXPECT_EQ(statOf("program/upd/" + name).st_mode & 07777, c.expected);
    }
}

TEST_F(ZipExtractorTest, TakesTheExtendedTimestampElseTheDosTime)
{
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
        member.extendedTime = c.extended;
        test::writeZip(archive(), {member});
        ASSERT_EQ(extract(archive()), UnzipStatus::Extracted) << lastError();
        const struct stat info = statOf("program/upd/KLIENT.EXE");
        EXPECT_EQ(info.st_mtim.tv_sec, c.expected);
        EXPECT_EQ(info.st_mtim.tv_nsec, 0);
    }
}

TEST_F(ZipExtractorTest, FailsWhenTheTargetFolderIsMissing)
{
    test::writeZip(archive(), {ZipMember{"KLIENT.EXE", "new"}});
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
    const std::string missing = archive("brak.zip");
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
         UnzipStatus::NotOneMember, "", "Archiwum nie zawiera dokładnie jednego pliku (2 members)"},
        {"a parent folder", {ZipMember{"../escaped", "x"}}, "program/upd/", UnzipStatus::UnsafeName, "",
         "Niedozwolona nazwa pliku w archiwum (../escaped)"},
        {"a symbolic link", {ZipMember{"link", "../escaped", 0120777}}, "program/upd/",
         UnzipStatus::NotRegularFile, "", "Archiwum zawiera coś innego niż zwykły plik (link: not a regular file)"},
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

        const UnzipResult result = unzip_.extract(path, folder_.path(c.target));

        EXPECT_EQ(result.status, c.status) << result.message;
        EXPECT_EQ(result.extracted(), c.status == UnzipStatus::Extracted);
        EXPECT_EQ(result.memberName, c.memberName);
        EXPECT_EQ(result.message, c.message);
    }
}

// An archive that must not be unpacked: it is made in the archives folder,
// after the program folder has been reset.
struct HostileCase {
    const char* label;
    std::function<void(const test::TempFolder&, const std::string& archivePath)> make;
    std::optional<UnzipStatus> expected;  // nothing where libzip decides which failure
};

TEST_F(ZipExtractorTest, HostileArchivesWriteNothing)
{
    using Folder = test::TempFolder;
    const auto oneMember = [](std::string name, std::optional<std::uint32_t> mode = std::nullopt) {
        return [name, mode](const Folder& folder, const std::string& path) {
            // A leading "/" in the name stands for the temporary folder, so a
            // faulty extractor would write inside it, where the test looks.
            const std::string member = name.front() == '/' ? folder.root() + name : name;
            test::writeZip(path, {ZipMember{member, "payload", mode}});
        };
    };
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
             test::writeBytes(path, bytes.substr(0, bytes.size() / 2));
         },
         UnzipStatus::CannotOpen},
        {"not an archive",
         [](const Folder&, const std::string& path) { test::writeBytes(path, "KLIENT.EXE|6.1.0.25\r\n"); },
         UnzipStatus::CannotOpen},
        {"missing archive", [](const Folder&, const std::string&) {}, UnzipStatus::CannotOpen},
        {"sub-folder that is a symbolic link out of the target",
         [](const Folder& folder, const std::string& path) {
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
        c.make(folder_, archive());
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
