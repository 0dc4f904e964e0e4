/*
 * Drives LocalFileSystem against real files in a temporary folder, mostly by laying out a few
 * entries, running one operation and comparing the folder's whole listing with what should be
 * left. Names are often given in another case or with backslashes, since lookups are expected to
 * find the entry as it is spelt on disk. Failures go through expectRunError, which checks both the
 * error number and the path named in the description. The later tests read large files through a
 * sink while the file, or the memory available to the process, is changed under the reader. A
 * second suite on the same fixture covers keeping a file under a backup name.
 */
#include "local_file_system.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <cerrno>
#include <cstring>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "file_times.h"
#include "pe_fixture.h"
#include "run_error.h"
#include "temp_folder.h"

namespace updater {
namespace {

using ::testing::HasSubstr;
using Listing = std::set<std::string>;

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// TempFolder and nothing carries over from one to the next.
class LocalFileSystemTest : public ::testing::Test {
protected:
    std::string path(const std::string& relative) const { return folder_.path(relative); }

    // Runs `action` and checks that it throws RunError with this number, and
    // a description that names `mentions`.
    void expectRunError(const std::function<void()>& action, ErrorNumber number, const std::string& mentions)
    {
        // Any exception other than RunError passes through and GoogleTest reports it as a failure
        // of the test. The checks here are of the non-fatal kind, so a loop over cases goes on to
        // the next one after a mismatch.
        try {
            action();
            ADD_FAILURE() << "expected RunError " << static_cast<int>(number) << ", nothing was thrown";
        } catch (const RunError& error) {
            EXPECT_EQ(error.number(), number) << error.description();
            EXPECT_THAT(error.description(), HasSubstr(mentions));
        }
    }

    // Uses lstat, so a symbolic link would be described itself instead of its target. When the
    // entry is missing the expectation fails and the returned structure is all zeros.
    struct stat statOf(const std::string& relative) const
    {
        struct stat info {};
        EXPECT_EQ(lstat(path(relative).c_str(), &info), 0) << relative;
        return info;
    }

    test::TempFolder folder_;
    LocalFileSystem files_;
};

TEST_F(LocalFileSystemTest, ExistsFindsRegularFilesOfAnyCase)
{
    folder_.write("klient.exe", "x");
    folder_.makeFolder("Data");
    folder_.write("Data/x.dat", "x");
    // Backslashes count as separators, and a folder is not a file, so "DATA" gives false. The last
    // two cases go through a missing folder and through a regular file used as a folder; both must
    // answer false and not throw.
    const std::pair<const char*, bool> cases[] = {
        {"klient.exe", true},   {"KLIENT.EXE", true}, {"DATA\\X.DAT", true}, {"data/X.DAT", true},
        {"DATA", false},        {"brak.exe", false},  {"BRAK/X.DAT", false}, {"klient.exe/X.DAT", false},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(files_.exists(path(given)), expected) << given;
}

TEST_F(LocalFileSystemTest, HasAnyFileCountsRegularFilesOnly)
{
    folder_.makeFolder("hidden");
    folder_.write("hidden/.lock", "x");
    folder_.makeFolder("noext");
    folder_.write("noext/README", "x");
    folder_.makeFolder("folders/sub");
    folder_.write("folders/sub/x.txt", "x");
    folder_.makeFolder("empty");
    // "folders" holds a file only one level down, in its subfolder, and so gives false: the search
    // does not descend. A missing folder also gives false, where deleteAllFiles reports an error
    // for one.
    const std::pair<const char*, bool> cases[] = {
        {"hidden", true}, {"NOEXT", true}, {"folders", false}, {"empty", false}, {"brak", false},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(files_.hasAnyFile(path(given)), expected) << given;
}

TEST_F(LocalFileSystemTest, DeleteAllFilesRemovesRegularFilesOnly)
{
    folder_.makeFolder("upd/sub");
    folder_.makeFolder("upd/empty.d");
    for (const char* name : {"upd/.hidden", "upd/noext", "upd/INFO.DAT", "upd/klient.exe.zip", "upd/sub/x.txt"})
        folder_.write(name, "x");

    // The folder exists as "upd" and is asked for as "UPD". Dot files and names without an
    // extension go too, while the subfolders and the file inside one of them stay.
    files_.deleteAllFiles(path("UPD"));
    EXPECT_EQ(folder_.listing("upd"), (Listing{"sub/", "sub/x.txt", "empty.d/"}));
}

TEST_F(LocalFileSystemTest, DeleteFileDeletesOnePathOfAnyCase)
{
    folder_.write("klient.exe", "x");
    folder_.write("inny.exe", "x");
    files_.deleteFile(path("KLIENT.EXE"));
    EXPECT_EQ(folder_.listing(), Listing{"inny.exe"});
}

TEST_F(LocalFileSystemTest, DeletesFailWhenThereIsNothingToDelete)
{
    folder_.makeFolder("empty");
    folder_.makeFolder("folder");
    // An empty folder is an error just like a missing one: having nothing to delete counts as
    // FileNotFound. Asking deleteFile for a folder finds an entry of the wrong kind, hence the
    // different number.
    const std::pair<std::function<void()>, ErrorNumber> cases[] = {
        {[&] { files_.deleteAllFiles(path("empty")); }, ErrorNumber::FileNotFound},
        {[&] { files_.deleteAllFiles(path("brak")); }, ErrorNumber::FileNotFound},
        {[&] { files_.deleteFile(path("brak.exe")); }, ErrorNumber::FileNotFound},
        {[&] { files_.deleteFile(path("folder")); }, ErrorNumber::PathFileAccess},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Requiring the temporary folder's root in the text means that the description has to
        // carry the full path, not just the bare name.
        expectRunError(cases[i].first, cases[i].second, folder_.root());
    }
    EXPECT_EQ(folder_.listing(), (Listing{"empty/", "folder/"}));
}

// A file whose name holds "*" or "?" is one file like any other: no
// operation on it reaches the files those characters would match as a
// pattern.
TEST_F(LocalFileSystemTest, OperationsOnOneFileTakeStarAndQuestionMarkLiterally)
{
    // Read as patterns without regard to case, "A?.TXT" would match the first two of these and
    // "*.DAT" the last two. Each holds its own text, so a swap between them shows as well as a
    // loss.
    const Listing others = {"AB.TXT", "AC.TXT", "cennik.dat", "x.dat"};
    // Each case deletes, moves or adds an entry, so the folder is emptied and laid out again
    // before the next. The root itself is removed with its contents and has to be created anew
    // before anything is written.
    const auto prepare = [&] {
        std::filesystem::remove_all(folder_.root());
        std::filesystem::create_directories(folder_.root());
        folder_.write("A?.TXT", "literal question mark");
        folder_.write("*.DAT", "literal star");
        for (const std::string& own : others)
            folder_.write(own, "user's " + own);
    };
    const auto othersUntouched = [&] {
        for (const std::string& own : others)
            EXPECT_EQ(folder_.read(own), "user's " + own) << own;
    };

    struct Case {
        const char* what;
        std::function<void()> act;
        Listing expected;
    };
    // The two deletes give their names in lower case, so the lookup has to ignore case and still
    // take the star and question mark literally. Each expected listing is the prepared six entries
    // with one removed, renamed or added.
    const Case cases[] = {
        {"delete A?.TXT", [&] { files_.deleteFile(path("a?.txt")); },
         {"*.DAT", "AB.TXT", "AC.TXT", "cennik.dat", "x.dat"}},
        {"delete *.DAT", [&] { files_.deleteFile(path("*.dat")); },
         {"A?.TXT", "AB.TXT", "AC.TXT", "cennik.dat", "x.dat"}},
        {"move A?.TXT", [&] { files_.moveNoReplace(path("A?.TXT"), path("moved")); },
         {"*.DAT", "AB.TXT", "AC.TXT", "cennik.dat", "moved", "x.dat"}},
        {"copy *.DAT", [&] { files_.copyReplacing(path("*.DAT"), path("copied")); },
         {"*.DAT", "A?.TXT", "AB.TXT", "AC.TXT", "cennik.dat", "copied", "x.dat"}},
        {"keep A?.TXT", [&] { files_.keepReplacing(path("A?.TXT"), path("kept")); },
         {"*.DAT", "A?.TXT", "AB.TXT", "AC.TXT", "cennik.dat", "kept", "x.dat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prepare();
        c.act();
        EXPECT_EQ(folder_.listing(), c.expected);
        othersUntouched();
    }

    // The last case left "kept" behind, so the checks that follow start from a fresh layout.
    prepare();
    EXPECT_TRUE(files_.exists(path("a?.txt")));
    EXPECT_EQ(files_.modificationTime(path("A?.TXT")), localModificationTime(path("A?.TXT")));
    EXPECT_EQ(files_.versionText(path("*.DAT")), "");
    // Removed by exact name through the standard library, so that this step does not depend on the
    // operations being tested.
    std::filesystem::remove(path("A?.TXT"));
    std::filesystem::remove(path("*.DAT"));
    // With the literal files gone, nothing else answers to their names.
    EXPECT_FALSE(files_.exists(path("A?.TXT")));
    EXPECT_FALSE(files_.exists(path("*.DAT")));
    expectRunError([&] { files_.deleteFile(path("A?.TXT")); }, ErrorNumber::FileNotFound, "A?.TXT");
    expectRunError([&] { files_.versionText(path("*.DAT")); }, ErrorNumber::FileNotFound, "*.DAT");
    expectRunError([&] { files_.modificationTime(path("A?.TXT")); }, ErrorNumber::FileNotFound, "A?.TXT");
    othersUntouched();
}

TEST_F(LocalFileSystemTest, OpenForReadingGivesTheBytesUnchanged)
{
    // Because 7 and 256 share no factor, every run of 256 bytes holds each byte value once. At
    // 200000 bytes the content also needs many reads of the 4096-byte buffer below.
    std::string content;
    for (int i = 0; i < 200000; ++i)
        content += static_cast<char>(i * 7 % 256);
    // The length is given because the text holds a zero byte, at which a plain append would stop.
    // The literal is split in two because the "e" of "end" would otherwise be read as another
    // hexadecimal digit after \xff.
    content.append("\r\n\0\xff"
                   "end",
                   7);
    folder_.write("Data.bin", content);

    const auto stream = files_.openForReading(path("DATA.BIN"));
    std::string read;
    char buffer[4096];
    // A read may return fewer bytes than asked for, so only the count returned is appended. Zero
    // marks the end, and the check after the loop shows that a further read gives zero again.
    while (const std::size_t got = stream->read(buffer, sizeof buffer))
        read.append(buffer, got);
    EXPECT_EQ(read, content);
    EXPECT_EQ(stream->read(buffer, sizeof buffer), 0u);
}

// Collects what a stream hands over; `onFirst` runs before the first piece
// is copied.
class CollectingSink : public ByteSink {
public:
    // The order matters: the callback runs before append touches the data. A callback that cuts
    // the file therefore acts while the piece is still unread, and append is what then meets the
    // missing pages.
    void take(const char* data, std::size_t size) override
    {
        if (pieces++ == 0 && onFirst)
            onFirst();
        bytes.append(data, size);
    }
    std::function<void()> onFirst;
    std::string bytes;
    int pieces = 0;
};

// Makes content in which a misplaced or blank stretch is visible. The i / 4093 term shifts the
// sequence by one every 4093 bytes, so it does not simply repeat every 251 bytes and neighbouring
// pages differ. Values lie in 1 to 251: i = 0 gives 1, i = 1 gives 132, and i = 2 gives 262 % 251
// + 1 = 12. Zero never occurs, so zero-filled memory cannot pass for content.
std::string patternOf(std::size_t size)
{
    std::string content(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        content[i] = static_cast<char>((i * 131 + i / 4093) % 251 + 1);
    return content;
}

TEST_F(LocalFileSystemTest, ReadEachHandsOverTheRestOfSmallAndLargeFiles)
{
    // Below the size that is mapped, at it, and over several mapped windows
    // with a last short one; each from the start and from inside a page.
    for (const std::size_t size : {(1u << 20) - 1, 1u << 20, (9u << 20) + 12345}) {
        const std::string content = patternOf(size);
        folder_.write("big.bin", content);
        // After 1000 bytes have been read, readEach has to go on from an offset that is no
        // multiple of the page size, which mmap does not accept as it stands. With zero the
        // preliminary read asks for nothing and returns 0.
        for (const std::size_t readFirst : {std::size_t{0}, std::size_t{1000}}) {
            SCOPED_TRACE(std::to_string(size) + " bytes, " + std::to_string(readFirst) + " read first");
            const auto stream = files_.openForReading(path("BIG.BIN"));
            std::string first(readFirst, '\0');
            ASSERT_EQ(stream->read(first.data(), first.size()), readFirst);
            CollectingSink sink;
            stream->readEach(sink);
            // The bytes read first and those handed to the sink must join without a gap or an
            // overlap. A plain truth check keeps a mismatch from printing megabytes of both
            // strings.
            EXPECT_TRUE(first + sink.bytes == content);
            char after;
            EXPECT_EQ(stream->read(&after, 1), 0u) << "the stream ends where readEach ended";
        }
    }
}

TEST_F(LocalFileSystemTest, ReadEachOfAFileShortenedMeanwhileFailsAndTheProgramGoesOn)
{
    // Another process cuts the file while its mapped pages are read: within
    // the window being read, and so that the next windows are gone too.
    for (const std::size_t keep : {std::size_t{(1u << 20) + 100}, std::size_t{(5u << 20) + 7}}) {
        SCOPED_TRACE("cut to " + std::to_string(keep));
        const std::string content = patternOf(12u << 20);
        folder_.write("big.bin", content);
        const auto stream = files_.openForReading(path("big.bin"));
        CollectingSink sink;
        // The stream was opened while the file had its full length, and truncate shortens that
        // same file by path. Touching a mapped page that lies wholly beyond the new end raises
        // SIGBUS, which has to come out of readEach as a RunError instead of ending the process.
        sink.onFirst = [&] { ASSERT_EQ(truncate(path("big.bin").c_str(), static_cast<off_t>(keep)), 0); };
        expectRunError([&] { stream->readEach(sink); }, ErrorNumber::PathFileAccess,
                       path("big.bin") + " (plik skrócono w trakcie odczytu)");
        // The sink may have been handed more than the file still holds, such as the zero-filled
        // rest of the last page. Only the first `keep` bytes are therefore compared with the
        // original.
        ASSERT_GE(sink.bytes.size(), keep);
        EXPECT_TRUE(sink.bytes.compare(0, keep, content, 0, keep) == 0) << "what is left reads as it was";
    }
}

TEST_F(LocalFileSystemTest, ReadEachReadsWhatTheSystemWillNotMap)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's own mappings need the address space this test takes away";
#else
    const std::string content = patternOf((9u << 20) + 12345);
    folder_.write("big.bin", content);
    // The same calculation as in the sink below. Unsigned arithmetic wraps modulo 2 to the 64th,
    // so overflow is well defined and both sides wrap alike.
    std::uint64_t expected = 0;
    for (const char c : content)
        expected = expected * 31 + static_cast<unsigned char>(c);
    // The statement runs in a child process, so the lowered address space limit, which cannot
    // simply be raised again, and the call to exit leave the other tests alone. The first number
    // in statm is the process's total size in pages; times the page size, plus 2 MiB, it becomes
    // the limit. The stream is opened before the limit is set, and the exit code carries the
    // comparison back: 0 when the hashes agree, 1 otherwise.
    EXPECT_EXIT(
        {
            // Hashes what it takes, so that it needs no memory of its own.
            class Hashing : public ByteSink {
            public:
                // Works byte by byte and carries the hash from call to call, so the result does
                // not depend on how the content is cut into pieces.
                void take(const char* data, std::size_t size) override
                {
                    for (std::size_t i = 0; i < size; ++i)
                        hash = hash * 31 + static_cast<unsigned char>(data[i]);
                }
                std::uint64_t hash = 0;
            } sink;
            const auto stream = files_.openForReading(path("big.bin"));
            // Room for the read's buffer, none for a mapped window.
            std::ifstream statm("/proc/self/statm");
            std::uint64_t pages = 0;
            statm >> pages;
            const rlim_t room = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (2u << 20);
            struct rlimit limit {};
            limit.rlim_cur = room;
            limit.rlim_max = room;
            setrlimit(RLIMIT_AS, &limit);
            stream->readEach(sink);
            std::exit(sink.hash == expected ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(LocalFileSystemTest, ABusErrorOutsideAReadStillEndsTheProgram)
{
    // At 2 MiB the file is large enough for readEach to map it. The child process below then maps
    // the file itself, cuts it to nothing and touches byte 100, which raises SIGBUS outside a
    // read. The volatile access keeps that load from being optimised away.
    folder_.write("big.bin", patternOf(2u << 20));
    {
        // Once a read has set up the watch for shortened files...
        const auto stream = files_.openForReading(path("big.bin"));
        CollectingSink sink;
        stream->readEach(sink);
    }
    // Killed by the signal, or by the handler that was there before ours
    // (a sanitizer's, which reports and exits).
    EXPECT_DEATH(
        {
            // ...a fault of the program's own mapping is not swallowed.
            const int fd = open(path("big.bin").c_str(), O_RDONLY);
            void* mapped = mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE, fd, 0);
            ftruncate(open(path("big.bin").c_str(), O_WRONLY), 0);
            std::printf("%d\n", static_cast<volatile const char*>(mapped)[100]);
        },
        "");
}

TEST_F(LocalFileSystemTest, OpenForReadingFailsWithoutCreatingAnything)
{
    folder_.makeFolder("folder");
    // For a missing file the description holds the path as it was given, followed by the system's
    // own text for ENOENT.
    expectRunError([&] { files_.openForReading(path("brak.txt")); }, ErrorNumber::FileNotFound,
                   path("brak.txt") + " (" + std::strerror(ENOENT) + ")");
    // Here the entry exists, so the description names it as spelt on disk, "folder", although
    // "FOLDER" was asked for.
    expectRunError([&] { files_.openForReading(path("FOLDER")); }, ErrorNumber::PathFileAccess, path("folder"));
    EXPECT_EQ(folder_.listing(), Listing{"folder/"});
}

TEST_F(LocalFileSystemTest, MakeFolderMakesOneNewFolder)
{
    files_.makeFolder(path("upd"));
    EXPECT_TRUE(S_ISDIR(statOf("upd").st_mode));

    expectRunError([&] { files_.makeFolder(path("upd")); }, ErrorNumber::FileExists, path("upd"));
    // A name that differs only in case counts as taken, and the error names the existing entry.
    // The next case shows that one level is made at a time: the missing parent "brak" is an error
    // and is not created.
    expectRunError([&] { files_.makeFolder(path("UPD")); }, ErrorNumber::FileExists, path("upd"));
    expectRunError([&] { files_.makeFolder(path("brak/upd")); }, ErrorNumber::FileNotFound, path("brak/upd"));
    EXPECT_EQ(folder_.listing(), Listing{"upd/"});
}

TEST_F(LocalFileSystemTest, CopyReplacingKeepsTimeAndPermissionBitsAndTheDestinationsName)
{
    // Mode 06751 is 0751 with the set-user-ID and set-group-ID bits added. The old destination has
    // 0600, so the 0751 expected below can only have come from the source.
    folder_.write("klient.exe", "new version", 06751);
    // utimensat takes the access time first and the modification time second. The nanoseconds are
    // part of the check, so a copy that kept whole seconds alone would fail.
    const struct timespec times[2] = {{1500000000, 5}, {1600000000, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, path("klient.exe").c_str(), times, 0), 0);
    folder_.write("klient.ex_", "old copy", 0600);

    files_.copyReplacing(path("KLIENT.EXE"), path("KLIENT.EX_"));

    // The destination was given as "KLIENT.EX_" but the existing entry is replaced under its own
    // spelling, so there are still two entries and not three.
    EXPECT_EQ(folder_.listing(), (Listing{"klient.exe", "klient.ex_"}));
    EXPECT_EQ(folder_.read("klient.ex_"), "new version");
    const struct stat copy = statOf("klient.ex_");
    EXPECT_EQ(copy.st_mode & 07777, 0751u) << "no set-user-ID or set-group-ID on a copy";
    EXPECT_EQ(copy.st_mtim.tv_sec, 1600000000);
    EXPECT_EQ(copy.st_mtim.tv_nsec, 123456789);
}

TEST_F(LocalFileSystemTest, CopyReplacingMakesMissingSubFolders)
{
    folder_.makeFolder("DATA");
    folder_.write("DATA/X.DAT", "data");
    // "Nested" already exists and is asked for below as "NESTED", so the copy must go into it.
    // "DATA" and "A" do not exist under backup and are made with the spelling given.
    folder_.makeFolder("backup/Nested");

    files_.copyReplacing(path("DATA\\X.DAT"), path("backup/DATA\\X.DAT"));
    files_.copyReplacing(path("DATA\\X.DAT"), path("backup/NESTED/A/B.DAT"));

    EXPECT_EQ(folder_.listing("backup"),
              (Listing{"DATA/", "DATA/X.DAT", "Nested/", "Nested/A/", "Nested/A/B.DAT"}));
    EXPECT_EQ(folder_.read("backup/Nested/A/B.DAT"), "data");
}

TEST_F(LocalFileSystemTest, CopyReplacingFailuresLeaveTheDestinationAlone)
{
    folder_.write("klient.exe", "current");
    folder_.write("backup", "a file, not a folder");
    folder_.makeFolder("folder");
    folder_.write("kopia.exe", "old copy");
    const Listing before = folder_.listing();
    // The first two cases fail at the source and the last two at the destination. In the last one
    // "backup" is a regular file, so the folder for the copy can be neither found nor made, which
    // gives PathNotFound.
    const std::tuple<const char*, const char*, ErrorNumber> cases[] = {
        {"brak.exe", "kopia.exe", ErrorNumber::FileNotFound},
        {"folder", "kopia.exe", ErrorNumber::PathFileAccess},
        {"klient.exe", "folder", ErrorNumber::PathFileAccess},
        {"klient.exe", "backup/klient.exe", ErrorNumber::PathNotFound},
    };
    for (const auto& [source, destination, number] : cases) {
        SCOPED_TRACE(std::string(source) + " to " + destination);
        expectRunError([&] { files_.copyReplacing(path(source), path(destination)); }, number, folder_.root());
        EXPECT_EQ(folder_.listing(), before) << "nothing made, no temporary file left";
        EXPECT_EQ(folder_.read("kopia.exe"), "old copy");
    }
}

TEST_F(LocalFileSystemTest, MoveNoReplaceMovesIntoAFreeName)
{
    folder_.makeFolder("upd/DATA");
    folder_.write("upd/KLIENT.EXE", "new version", 0755);
    folder_.write("upd/DATA/X.DAT", "data");

    files_.moveNoReplace(path("UPD/klient.exe"), path("KLIENT.EXE"));
    // No "DATA" folder exists at the root yet, so the move has to make it.
    files_.moveNoReplace(path("upd/DATA\\X.DAT"), path("DATA\\X.DAT"));

    // The source folders stay, "upd/DATA/" now empty: a move takes the file and does not tidy up
    // behind it.
    EXPECT_EQ(folder_.listing(), (Listing{"upd/", "upd/DATA/", "KLIENT.EXE", "DATA/", "DATA/X.DAT"}));
    EXPECT_EQ(folder_.read("KLIENT.EXE"), "new version");
    EXPECT_EQ(statOf("KLIENT.EXE").st_mode & 07777, 0755u);
}

TEST_F(LocalFileSystemTest, MoveNoReplaceNeverOverwrites)
{
    folder_.makeFolder("upd");
    folder_.write("upd/KLIENT.EXE", "new version");
    folder_.write("klient.exe", "current");
    folder_.write("INNY.DLL", "current dll");
    const Listing before = folder_.listing();
    // Both spellings of "klient.exe" are refused, and so is "inny.dll" against the existing
    // "INNY.DLL", since a name of any case is taken. The last case has a missing source and a
    // missing target folder; the listing check shows that no "NOWY" folder is left by the failure.
    const std::tuple<const char*, const char*, ErrorNumber> cases[] = {
        {"upd/KLIENT.EXE", "klient.exe", ErrorNumber::FileExists},
        {"upd/KLIENT.EXE", "KLIENT.EXE", ErrorNumber::FileExists},
        {"upd/KLIENT.EXE", "inny.dll", ErrorNumber::FileExists},
        {"upd/BRAK.EXE", "BRAK.EXE", ErrorNumber::FileNotFound},
        {"upd/BRAK.EXE", "NOWY/BRAK.EXE", ErrorNumber::FileNotFound},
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

// A path as the run found it on disk is the file's own spelling: once that
// file is gone, a name differing only in case is another file, not it.
TEST_F(LocalFileSystemTest, AsSpeltAnotherSpellingIsAnotherFile)
{
    folder_.makeFolder("upd");
    folder_.write("upd/A.DLL", "new");
    folder_.write("a.dll", "other");

    // The two lookups disagree on purpose: "A.DLL" finds "a.dll" when case is ignored and finds
    // nothing when the spelling must match. moveNoReplace follows the first rule and refuses the
    // name as taken.
    EXPECT_TRUE(files_.exists(path("A.DLL")));
    EXPECT_FALSE(files_.existsAsSpelt(path("A.DLL")));
    EXPECT_TRUE(files_.existsAsSpelt(path("a.dll")));
    expectRunError([&] { files_.moveNoReplace(path("upd/A.DLL"), path("A.DLL")); }, ErrorNumber::FileExists,
                   path("a.dll"));

    // Under the exact rule the name is free, so both files end up side by side. This relies on a
    // file system that tells upper from lower case.
    files_.moveNoReplaceAsSpelt(path("upd/A.DLL"), path("A.DLL"));
    EXPECT_EQ(folder_.read("A.DLL"), "new");
    EXPECT_EQ(folder_.read("a.dll"), "other");

    // The name as spelt is never replaced.
    folder_.write("upd/A.DLL", "newer");
    expectRunError([&] { files_.moveNoReplaceAsSpelt(path("upd/A.DLL"), path("A.DLL")); }, ErrorNumber::FileExists,
                   path("A.DLL"));
    EXPECT_EQ(folder_.read("A.DLL"), "new");
    EXPECT_EQ(folder_.read("upd/A.DLL"), "newer");
}

TEST_F(LocalFileSystemTest, FileFactsLookNamesUpWithoutRegardToCase)
{
    test::writePeFile(path("klient.exe"), test::PeSpec{});
    folder_.write("plain.txt", "not an executable");

    EXPECT_EQ(files_.versionText(path("KLIENT.EXE")), "6.1.0.25");
    EXPECT_EQ(files_.versionText(path("PLAIN.TXT")), "");
    EXPECT_EQ(files_.modificationTime(path("KLIENT.EXE")), localModificationTime(path("klient.exe")));
    expectRunError([&] { files_.versionText(path("brak.exe")); }, ErrorNumber::FileNotFound, path("brak.exe"));
    expectRunError([&] { files_.modificationTime(path("brak.exe")); }, ErrorNumber::FileNotFound, path("brak.exe"));
}

}  // namespace
}  // namespace updater

namespace updater {
namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own while sharing the
// folder, the file system object and the helpers.
class KeepReplacingTest : public LocalFileSystemTest {};

TEST_F(KeepReplacingTest, KeepsTheFileUnderTheBackupNameAndSurvivesTheOriginalsDelete)
{
    folder_.write("klient.exe", "current version", 0755);
    folder_.makeFolder("backup");
    folder_.write("backup/KLIENT.EXE", "backup of an earlier update");
    files_.keepReplacing(path("KLIENT.EXE"), path("backup/klient.exe"));

    // The earlier backup is replaced under its own name, with no stray entry.
    EXPECT_EQ(folder_.listing("backup"), std::set<std::string>{"KLIENT.EXE"});
    EXPECT_EQ(folder_.read("backup/KLIENT.EXE"), "current version");
    EXPECT_EQ(statOf("backup/KLIENT.EXE").st_mtim.tv_sec, statOf("klient.exe").st_mtim.tv_sec);
    EXPECT_EQ(statOf("backup/KLIENT.EXE").st_mode & 0777, 0755u);

    // The kept file must not depend on the original's name. A hard link or a copy outlives this
    // delete, while a symbolic link would be left pointing at nothing.
    files_.deleteFile(path("klient.exe"));
    EXPECT_EQ(folder_.read("backup/KLIENT.EXE"), "current version");
}

// A kill can leave the destination already linked to the source (an
// underscore copy made by the interrupted run): keeping it again changes
// nothing and leaves no stray entry.
TEST_F(KeepReplacingTest, KeepingOverALinkOfTheSameFileLeavesNoStrayEntry)
{
    folder_.write("klient.exe", "current version");
    files_.keepReplacing(path("klient.exe"), path("klient.ex_"));
    // By now both names may be links to one file. Renaming one link over another link of the same
    // file succeeds without doing anything, so a temporary name used for the replacement would
    // stay behind; the listing below would show it.
    files_.keepReplacing(path("klient.exe"), path("klient.ex_"));
    EXPECT_EQ(folder_.listing(), (Listing{"klient.ex_", "klient.exe"}));
    EXPECT_EQ(folder_.read("klient.ex_"), "current version");
}

TEST_F(KeepReplacingTest, CopiesAcrossFileSystems)
{
    // /dev/shm is a memory file system: no hard link reaches it from disk.
    if (statOf("").st_dev == [] { struct stat s {}; stat("/dev/shm", &s); return s.st_dev; }())
        GTEST_SKIP() << "the temporary folder lies on /dev/shm's file system";
    // The process number keeps test processes running side by side apart. The folder is not made
    // here, so keepReplacing has to create it as well as copy the file.
    const std::string target = "/dev/shm/keep-test-" + std::to_string(getpid());
    folder_.write("a.dll", "library");
    files_.keepReplacing(path("a.dll"), target + "/a.dll");
    std::ifstream in(target + "/a.dll");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // This folder lies outside the fixture's TempFolder, which does not clean it up. It is removed
    // before the comparison, so a mismatch leaves nothing there.
    std::filesystem::remove_all(target);
    EXPECT_EQ(kept, "library");
}

TEST_F(KeepReplacingTest, FailsOnAMissingSourceWithoutTouchingTheDestination)
{
    folder_.makeFolder("backup");
    folder_.write("backup/a.dll", "earlier backup");
    expectRunError([&] { files_.keepReplacing(path("a.dll"), path("backup/a.dll")); }, ErrorNumber::FileNotFound,
                   "a.dll");
    EXPECT_EQ(folder_.read("backup/a.dll"), "earlier backup");
}

}  // namespace
}  // namespace updater
