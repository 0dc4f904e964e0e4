/*
 * Publishes one small release and checks it from two sides: by the raw bytes of the manifest and
 * zips, and by reading them back with the updater's own manifest reader, file facts, checksum and
 * extractor. The PublishedRelease fixture writes the source files, gives them the modes and times
 * of one shared table and runs mkrelease before each test body. The bodies inspect the output
 * folder, and some change the source or publish again. Expected values are partly computed with
 * the updater's functions and partly written out, so that an error shared by both sides still
 * shows.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <set>

#include "cp1250.h"
#include "file_checksum.h"
#include "local_file_system.h"
#include "manifest_line.h"
#include "manifest_reader.h"
#include "pe_fixture.h"
#include "release_fixture.h"
#include "release_name.h"
#include "run_paths.h"
#include "text_case.h"
#include "zip_extractor.h"

namespace updater::test {
namespace {

// 2021-07-15 09:30:00 in Poland's zone: summer time (07:30:00 UTC).
constexpr std::time_t kSummer = 1626334200;

// A regular file's type in the Unix attributes of a zip (S_IFREG).
constexpr std::uint32_t kUnixRegularFile = 0100000;
// The path is a list of components without separators, so one row can give the manifest name, the
// zip member name and the archive path.
struct ReleaseFile {
    RelativePath path;
    mode_t mode;  // given on POSIX; Windows files have none
    std::time_t modified;
};

// The release every test here publishes: versioned programs, a sub-folder two
// deep, a Polish name, an empty file.
const ReleaseFile kFiles[] = {
    {{"KLIENT.EXE"}, 0755, kOddSecond},
    {{"Data", "Lib.dll"}, 0640, kSummer},
    {{"ŻÓŁW.TXT"}, 0600, kOddSecond + 1},
    {{"sub", "deep", "empty.bin"}, 0644, kOddSecond},
    {{"notes.txt"}, 0444, kSummer + 1},
};

// The little-endian number of `size` bytes at `at`.
std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int size)
{
    // Starts at the highest address, which holds the most significant byte: bytes 34 12 give 0x12,
    // then 0x1234. Without the cast to unsigned char, a byte from 0x80 up could be negative and
    // set all the higher bits. Four bytes are the most the result can hold.
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes.at(at + static_cast<std::size_t>(i)));
    return value;
}

// What the archive's first local header and its central header say, read
// from the raw bytes.
struct RawHeaders {
    // The flags are kept once per header, because a zip stores them in both and a reader may go by
    // either.
    std::uint32_t localFlags = 0;
    std::uint32_t centralFlags = 0;
    std::uint32_t dosTime = 0;
    std::uint32_t dosDate = 0;
    std::string localName;
    unsigned madeBySystem = 0;
};

// The checks in here are EXPECT and not ASSERT, because gtest's ASSERT macros return without a
// value and so need a void function.
RawHeaders rawHeaders(const std::string& archive)
{
    RawHeaders headers;
    // The signature has to stand at byte 0, since the fixed offsets below count from the start of
    // the local header. The name begins at 30 and its length is at 26.
    EXPECT_EQ(archive.compare(0, 4, "PK\x03\x04"), 0);
    headers.localFlags = littleEndian(archive, 6, 2);
    headers.dosTime = littleEndian(archive, 10, 2);
    headers.dosDate = littleEndian(archive, 12, 2);
    headers.localName = archive.substr(30, littleEndian(archive, 26, 2));
    // The central header follows the file data, so searching from the end avoids a chance match
    // inside the compressed bytes.
    const std::size_t central = archive.rfind("PK\x01\x02");
    EXPECT_NE(central, std::string::npos);
    // The "made by" field is two bytes long, and its upper byte names the system.
    headers.madeBySystem = static_cast<unsigned char>(archive.at(central + 5));
    headers.centralFlags = littleEndian(archive, central + 8, 2);
    return headers;
}

// gtest builds a new fixture for each test, so every test has its own folders and its own
// published release and may change both freely.
class PublishedRelease : public ReleaseFolders {
protected:
    void SetUp() override
    {
        ReleaseFolders::SetUp();
        // The two programs differ in PE format, resources and size, so the version lookup is tried
        // on two kinds of file. Their version numbers appear again as text in the manifest test
        // and have to be changed together with it.
        PeSpec client;
        client.version = {6, 1, 0, 25};
        writeRelease("KLIENT.EXE", [&](const std::string& path) { writePeFile(path, client); });
        PeSpec library;
        library.version = {2, 0, 3, 4};
        library.format = PeFormat::Pe32Plus;
        library.otherResources = true;
        library.padding = 150000;
        writeRelease("Data/Lib.dll", [&](const std::string& path) { writePeFile(path, library); });
        writeRelease("ŻÓŁW.TXT", [](const std::string& path) { writeBytes(fsPath(path), "abc"); });
        writeRelease("sub/deep/empty.bin", [](const std::string& path) { writeBytes(fsPath(path), ""); });
        writeRelease("notes.txt", [](const std::string& path) { writeBytes(fsPath(path), std::string(101, 'a')); });

        const RunResult run = publish();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a release
        // that was not published.
        ASSERT_EQ(run.status, 0) << run.err;
    }

    // Writes one source file through `write`, which receives the full path in UTF-8, then applies
    // the mode and time of the matching kFiles row. This order matters: writing would reset the
    // time, and a mode such as 0444 could block the writing. `relative` has to equal the row's
    // member name, with "/" between folders; a name without a row keeps the mode and time it was
    // created with.
    template <typename Write>
    void writeRelease(const std::string& relative, Write write)
    {
        const fs::path path = source_ / fsPath(relative);
        fs::create_directories(path.parent_path());
        write(utf8Path(path));
        for (const auto& file : kFiles) {
            if (memberName(file.path) == relative) {
                setPermissions(path, file.mode);
                setModified(path, file.modified);
            }
        }
    }

    // A file of the source folder, as the updater's file system names it.
    std::string sourceFile(const std::string& relative) const { return utf8Path(source_) + "/" + relative; }

    // An archive of the release.
    fs::path archiveOf(const ReleaseFile& file) const { return release() / fsPath(archivePath(file.path)); }

    LocalFileSystem files_;
};

TEST_F(PublishedRelease, ManifestHasOneCrLfLinePerFileInByteOrderOfNames)
{
    const std::string manifest = readBytes(release() / "info.dat");
    // Builds the line a file should have from the same file facts the updater uses. Dereferencing
    // the encoded text relies on each name in kFiles having a Windows-1250 form.
    const auto line = [&](const RelativePath& path) {
        const std::string local = sourceFile(memberName(path));
        return *encodeCp1250(manifestName(path) + "|" + files_.versionText(local) + "|" +
                             files_.modificationTime(local) + "|" +
                             std::to_string(static_cast<long>(fileChecksum(files_, local)))) +
               "\r\n";
    };
    // The order follows the first bytes: D is 0x44, K 0x4B, n 0x6E, s 0x73 and Ż 0xAF, so capitals
    // come before small letters and the Polish name last. Comparing the whole text also rules out
    // extra lines.
    EXPECT_EQ(manifest, line({"Data", "Lib.dll"}) + line({"KLIENT.EXE"}) + line({"notes.txt"}) +
                            line({"sub", "deep", "empty.bin"}) + line({"ŻÓŁW.TXT"}));

    // The known values, written out: the versions come from the PE files, the
    // times are Polish local time, summer time included.
    EXPECT_NE(manifest.find("Data\\Lib.dll|2.0.3.4|2021-07-15 09:30:00|"), std::string::npos) << manifest;
    // The leading line break ties the match to the start of a line. Data\Lib.dll has none because
    // it is the first line.
    EXPECT_NE(manifest.find("\r\nKLIENT.EXE|6.1.0.25|2005-03-07 14:05:09|"), std::string::npos) << manifest;
    // A file without a version leaves its field empty, hence the two bars in a row.
    EXPECT_NE(manifest.find("\r\nnotes.txt||2021-07-15 09:30:01|15605\r\n"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("\r\nsub\\deep\\empty.bin||2005-03-07 14:05:09|5808\r\n"), std::string::npos);
    EXPECT_NE(manifest.find("\r\n\xAF\xD3\xA3W.TXT||2005-03-07 14:05:10|6102\r\n"), std::string::npos)
        << "the Polish name in Windows-1250";
}

// What the updater does with a manifest line (decode, upper-case, read, build
// the local key through its own file facts), done on every line: a client
// holding exactly the published files selects none of them.
TEST_F(PublishedRelease, ClientHoldingTheseFilesSelectsNothing)
{
    ManifestReader manifest(files_.openForReading(utf8Path(release() / "info.dat")));
    std::set<std::string> names;
    while (!manifest.atEndOfLine()) {
        const auto line = readManifestLine(toUpper(decodeCp1250(manifest.readLine())));
        ASSERT_TRUE(line.has_value());
        // The name is upper-case by now, so the file system object has to find Data/Lib.dll when
        // asked for DATA\LIB.DLL, even where the disk tells case apart.
        const std::string local = RunPaths::join(utf8Path(source_), line->name);
        ASSERT_TRUE(files_.exists(local)) << line->name;
        EXPECT_EQ(line->lineKey, localKey(line->name, files_.versionText(local), files_.modificationTime(local)));
        EXPECT_EQ(line->checksum, fileChecksum(files_, local)) << line->name;
        names.insert(line->name);
    }
    manifest.close();

    // Without this comparison an empty or shortened manifest would pass, as the loop checks only
    // the lines it meets.
    std::set<std::string> expected;
    for (const auto& file : kFiles)
        expected.insert(toUpper(manifestName(file.path)));
    EXPECT_EQ(names, expected);
}

TEST_F(PublishedRelease, EachArchiveExtractsToTheSameFileTimeAndPermissions)
{
    for (const auto& file : kFiles) {
        SCOPED_TRACE(manifestName(file.path));
        // The row's index, 0 to 4, names a client folder of its own, so a file from one archive
        // cannot stand in for another's. The subtraction works because `file` is a reference into
        // kFiles and not a copy.
        const fs::path client = root_ / "client" / std::to_string(&file - kFiles);
        fs::create_directories(client);

        ZipExtractor unzip;
        const UnzipResult result = unzip.extract(utf8Path(archiveOf(file)), utf8Path(client) + "/");
        ASSERT_TRUE(result.extracted()) << result.message;

        const fs::path original = source_ / fsPath(memberName(file.path));
        const fs::path extracted = client / fsPath(memberName(file.path));
        EXPECT_EQ(readBytes(extracted), readBytes(original));
        // Three of the files have an odd second, which DOS time cannot hold, so an exact match
        // needs the extended timestamp.
        EXPECT_EQ(modifiedAt(extracted), file.modified);
        expectPermissions(extracted, recordedPermissions(file.mode));
        // The client's own check after unpacking: the file's checksum.
        LocalFileSystem files;
        EXPECT_EQ(fileChecksum(files, utf8Path(extracted)), fileChecksum(files, utf8Path(original)));
    }
}

TEST_F(PublishedRelease, ArchiveHoldsOneMemberWithTimeAndAttributesInBothHeaders)
{
    for (const auto& file : kFiles) {
        SCOPED_TRACE(manifestName(file.path));
        const std::string path = utf8Path(archiveOf(file));
        int error = 0;
        // ZIP_CHECKCONS makes libzip apply stricter consistency checks on opening and refuse an
        // archive that fails them.
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        ASSERT_NE(archive, nullptr) << "libzip error " << error;

        EXPECT_EQ(zip_get_num_entries(archive, 0), 1);
        // The raw flag returns the stored name bytes unconverted, so the Polish name is compared
        // exactly as written.
        EXPECT_STREQ(zip_get_name(archive, 0, ZIP_FL_ENC_RAW), memberName(file.path).c_str());

        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        ASSERT_EQ(zip_file_get_external_attributes(archive, 0, 0, &system, &attributes), 0);
        EXPECT_EQ(system, ZIP_OPSYS_UNIX);
        // The Unix mode sits in the upper 16 bits; a regular file with permissions 0755 gives
        // 0100755.
        EXPECT_EQ(attributes >> 16, kUnixRegularFile | recordedPermissions(file.mode));

        for (const zip_flags_t where : {ZIP_FL_LOCAL, ZIP_FL_CENTRAL}) {
            zip_uint16_t length = 0;
            const zip_uint8_t* field = zip_file_extra_field_get_by_id(archive, 0, 0x5455, 0, &length, where);
            ASSERT_NE(field, nullptr) << (where == ZIP_FL_LOCAL ? "local" : "central");
            const std::string data(reinterpret_cast<const char*>(field), length);
            // One byte of flags and four bytes of time make five. An access or creation time would
            // make the field longer.
            ASSERT_EQ(data.size(), 5u);
            EXPECT_EQ(data[0], 1) << "flags: modification time only";
            EXPECT_EQ(littleEndian(data, 1, 4), static_cast<std::uint32_t>(file.modified));
        }
        zip_discard(archive);
    }
}

TEST_F(PublishedRelease, DosTimeIsLocalTimeInTwoSecondSteps)
{
    const RawHeaders headers = rawHeaders(readBytes(release() / "klient.exe.zip"));
    // 2005-03-07 14:05:09 local: the odd second falls to 08.
    EXPECT_EQ(headers.dosDate, ((2005u - 1980u) << 9) | (3u << 5) | 7u);
    // Seconds are stored halved: 9 becomes 4, which reads back as 8. The whole value is 28672 +
    // 160 + 4 = 28836. An hour of 13 would mean that UTC had been written.
    EXPECT_EQ(headers.dosTime, (14u << 11) | (5u << 5) | (8u / 2u));
    EXPECT_EQ(headers.madeBySystem, 3u) << "Unix";
}

TEST_F(PublishedRelease, PolishNameIsAFlaggedUtf8Member)
{
    // Stops here if the archive is missing, since rawHeaders would then read past the end of an
    // empty string.
    ASSERT_TRUE(fs::exists(release() / fsPath("żółw.txt.zip")));
    const RawHeaders headers = rawHeaders(readBytes(release() / fsPath("żółw.txt.zip")));
    EXPECT_EQ(headers.localName, "ŻÓŁW.TXT");
    // Bit 11, 0x0800, marks the member name as UTF-8. Without it a reader may take the bytes for
    // an older code page.
    EXPECT_EQ(headers.localFlags & 0x0800u, 0x0800u);
    EXPECT_EQ(headers.centralFlags & 0x0800u, 0x0800u);
}

TEST_F(PublishedRelease, SubFoldersLieInMatchingFoldersOfTheRelease)
{
    EXPECT_TRUE(fs::is_regular_file(release() / "data" / "lib.dll.zip"));
    EXPECT_TRUE(fs::is_regular_file(release() / "sub" / "deep" / "empty.bin.zip"));
    // Comparing complete sets also catches files that should not be there, such as leftover
    // temporary ones.
    std::set<std::string> published;
    for (const auto& [path, bytes] : treeBytes(release()))
        published.insert(path);
    EXPECT_EQ(published, (std::set<std::string>{"info.dat", "data/lib.dll.zip", "klient.exe.zip", "notes.txt.zip",
                                                 "sub/deep/empty.bin.zip", "żółw.txt.zip"}));
}

TEST_F(PublishedRelease, SameInputGivesTheSameBytes)
{
    const auto first = treeBytes(out_);
    // Two empty trees would compare equal, so the first has to hold something before the
    // comparisons mean anything.
    ASSERT_FALSE(first.empty());

    const RunResult elsewhere = runTool({utf8Path(source_), utf8Path(root_ / "again")});
    ASSERT_EQ(elsewhere.status, 0) << elsewhere.err;
    EXPECT_TRUE(treeBytes(root_ / "again") == first) << "a second release folder differs";

    const RunResult over = publish();
    ASSERT_EQ(over.status, 0) << over.err;
    EXPECT_TRUE(treeBytes(out_) == first) << "publishing over the release changed it";
}

TEST_F(PublishedRelease, RepublishingReplacesWhatChangedAndKeepsOldArchives)
{
    fs::remove(source_ / "notes.txt");
    // writeRelease gives the new program the old one's time again, so the archive has to be
    // replaced although the modification time has not changed.
    writeRelease("KLIENT.EXE", [](const std::string& path) {
        PeSpec newer;
        newer.version = {6, 2, 0, 1};
        writePeFile(path, newer);
    });
    ASSERT_EQ(publish().status, 0);

    const std::string manifest = readBytes(release() / "info.dat");
    EXPECT_NE(manifest.find("KLIENT.EXE|6.2.0.1|"), std::string::npos);
    EXPECT_EQ(manifest.find("notes.txt"), std::string::npos);
    EXPECT_TRUE(fs::exists(release() / "notes.txt.zip")) << "archives of earlier releases are left alone";

    ZipExtractor unzip;
    fs::create_directories(root_ / "client");
    // This target has no trailing "/", unlike the one in the extraction test, so both ways of
    // naming the folder are used.
    const UnzipResult result = unzip.extract(utf8Path(release() / "klient.exe.zip"), utf8Path(root_ / "client"));
    ASSERT_TRUE(result.extracted()) << result.message;
    EXPECT_EQ(readBytes(root_ / "client" / "KLIENT.EXE"), readBytes(source_ / "KLIENT.EXE"));
}

TEST_F(ReleaseFolders, ReleaseWithManyFoldersIsPublishedWhole)
{
    std::set<std::string> expected{"info.dat"};
    // Files i and i + 75 share a top folder: F0 holds G0 and G75. That makes 75 top folders with
    // two sub-folders each, 225 in all. 150 files are also enough for the large-release warning,
    // which must leave the status at 0.
    for (int i = 0; i < 150; ++i) {
        const std::string folder = "F" + std::to_string(i % 75) + "/G" + std::to_string(i);
        addFile(folder + "/x.txt", std::to_string(i));
        expected.insert(toLower(folder) + "/x.txt.zip");
    }
    const RunResult run = publish();
    ASSERT_EQ(run.status, 0) << run.err;
    std::set<std::string> published;
    for (const auto& [path, bytes] : treeBytes(release()))
        published.insert(path);
    EXPECT_EQ(published, expected);
}

}  // namespace
}  // namespace updater::test
