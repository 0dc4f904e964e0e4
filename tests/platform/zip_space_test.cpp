// Unpacking bounded by the free space of the target folder's file system: a
// member that would leave too little is refused before anything is written,
// and a write that runs out of space leaves nothing behind.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "free_space.h"
#include "temp_folder.h"
#include "unzip_status_printer.h"
#include "zip_extractor.h"
#include "zip_fixture.h"

namespace updater {
namespace {

using test::ZipMember;
using Listing = std::set<std::string>;

constexpr std::uint64_t kMiB = 1024 * 1024;

// A probe that reports a fixed free space and remembers what the target
// folder held when it was asked.
struct FixedProbe {
    std::uint64_t freeBytes;
    const test::TempFolder* folder;
    std::optional<Listing>* seen;

    std::optional<std::uint64_t> operator()(const std::string&) const
    {
        *seen = folder->listing("upd");
        return freeBytes;
    }
};

class ZipSpaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_.makeFolder("upd");
        folder_.makeFolder("archives");
    }

    std::string archive() const { return folder_.path("archives/plik.zip"); }

    UnzipResult extract(ZipExtractor& unzip) { return unzip.extract(archive(), folder_.path("upd/")); }

    test::TempFolder folder_;
};

struct SpaceCase {
    const char* label;
    std::uint64_t declared;  // the member's uncompressed size
    std::uint64_t freeBytes;
    std::uint64_t floor;
    bool fits;
};

TEST_F(ZipSpaceTest, AMemberMustLeaveTheFloorFree)
{
    const SpaceCase cases[] = {
        {"exactly the floor is left", 100, 1100, 1000, true},
        {"one byte less than the floor is left", 101, 1100, 1000, false},
        {"larger than the free space", 5000, 1100, 1000, false},
        {"an empty member on a disk already below the floor", 0, 999, 1000, false},
        {"no floor", 1100, 1100, 0, true},
    };
    for (const SpaceCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(folder_.path("upd"));
        folder_.makeFolder("upd");
        test::writeZip(archive(), {ZipMember{"KLIENT.EXE", std::string(c.declared, 'k')}});
        std::optional<Listing> seen;
        ZipExtractor unzip(FixedProbe{c.freeBytes, &folder_, &seen}, c.floor);

        const UnzipResult result = extract(unzip);

        ASSERT_TRUE(seen.has_value()) << "the free space was never asked for";
        EXPECT_EQ(*seen, Listing{}) << "the free space is asked for before anything is written";
        if (c.fits) {
            EXPECT_EQ(result.status, UnzipStatus::Extracted) << result.message;
            EXPECT_EQ(folder_.listing("upd"), Listing{"KLIENT.EXE"});
        } else {
            EXPECT_EQ(result.status, UnzipStatus::NoSpace);
            EXPECT_EQ(folder_.listing("upd"), Listing{});
            const std::string& error = result.message;
            EXPECT_NE(error.find("Brak miejsca na dysku"), std::string::npos) << error;
            EXPECT_NE(error.find("KLIENT.EXE"), std::string::npos) << error;
            for (const std::uint64_t size : {c.declared, c.freeBytes, c.floor})
                EXPECT_NE(error.find(std::to_string(size) + " B"), std::string::npos) << size << ": " << error;
        }
    }
}

TEST_F(ZipSpaceTest, AHeaderClaimingGigabytesIsRefusedBeforeItsDataIsRead)
{
    // Deflated zeros that unpack to about 4 GiB take a few MiB; here the
    // header alone claims the size, and the data would not even match it.
    test::writeZip(archive(), {ZipMember{"KLIENT.EXE", std::string(4000, '\0')}});
    test::patchDeclaredSize(archive(), 0xFFFFFFFE);  // all ones would mark zip64
    std::optional<Listing> seen;
    ZipExtractor unzip(FixedProbe{2048 * kMiB, &folder_, &seen}, 64 * kMiB);

    const UnzipResult result = extract(unzip);
    EXPECT_EQ(result.status, UnzipStatus::NoSpace) << result.message;
    EXPECT_NE(result.message.find("4096,0 MiB (4294967294 B)"), std::string::npos) << result.message;
    EXPECT_EQ(folder_.listing("upd"), Listing{});
}

TEST_F(ZipSpaceTest, TheFileSystemsOwnFreeSpaceIsAsked)
{
    // No disk has this much to spare, so the real probe refuses.
    test::writeZip(archive(), {ZipMember{"KLIENT.EXE", "k"}});
    ZipExtractor unzip(freeBytesIn, std::uint64_t{1} << 62);
    const UnzipResult refused = extract(unzip);
    EXPECT_EQ(refused.status, UnzipStatus::NoSpace) << refused.message;
    EXPECT_NE(refused.message.find("co najmniej 4398046511104,0 MiB (4611686018427387904 B)"), std::string::npos)
        << refused.message;
    EXPECT_EQ(folder_.listing("upd"), Listing{});

    ZipExtractor unbounded(freeBytesIn, 0);
    const UnzipResult extracted = extract(unbounded);
    EXPECT_EQ(extracted.status, UnzipStatus::Extracted) << extracted.message;
}

// What an extraction inside a small file system left: its result, its error
// text and the target folder's entries.
struct SmallDiskOutcome {
    std::string skipped;  // why it could not run here; empty when it ran
    UnzipStatus result = UnzipStatus::CannotOpen;
    std::string error;
    std::string listing;
};

SmallDiskOutcome skippedBecause(std::string reason)
{
    SmallDiskOutcome outcome;
    outcome.skipped = std::move(reason);
    return outcome;
}

// Extracts `archivePath` into `mountPoint` in a child process that mounts a
// tmpfs of `sizeOption` there, in user and mount namespaces of its own. The
// probe reports the space as unlimited, so that the writes themselves run out.
SmallDiskOutcome extractOnSmallDisk(const std::string& archivePath, const std::string& mountPoint,
                                    const char* sizeOption, FreeSpaceProbe probe)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return skippedBecause("no pipe");
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const pid_t child = fork();
    if (child < 0)
        return skippedBecause("no fork");
    if (child == 0) {
        close(pipeFds[0]);
        const auto report = [&](const std::string& text) {
            const ssize_t ignored = write(pipeFds[1], text.data(), text.size());
            (void)ignored;
            _exit(0);
        };
        const auto writeFile = [](const char* path, const std::string& text) {
            std::ofstream out(path);
            out << text;
            return static_cast<bool>(out.flush());
        };
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            report(std::string("skip:user and mount namespaces are not allowed here: ") + std::strerror(errno));
        if (!writeFile("/proc/self/setgroups", "deny") ||
            !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            report("skip:cannot map the user into the namespace");
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, sizeOption) != 0)
            report(std::string("skip:cannot mount a tmpfs here: ") + std::strerror(errno));
        ZipExtractor unzip(std::move(probe), 0);
        const UnzipResult result = unzip.extract(archivePath, mountPoint + "/");
        std::string listing;
        for (const auto& entry : std::filesystem::directory_iterator(mountPoint))
            listing += entry.path().filename().string() + ";";
        report("ran:" + std::to_string(static_cast<int>(result.status)) + "\n" + listing + "\n" + result.message);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (text.rfind("skip:", 0) == 0)
        return skippedBecause(text.substr(5));
    SmallDiskOutcome outcome;
    if (text.rfind("ran:", 0) != 0) {
        outcome.error = "the child reported nothing: " + text;
        return outcome;
    }
    const std::size_t first = text.find('\n');
    const std::size_t second = text.find('\n', first + 1);
    outcome.result = static_cast<UnzipStatus>(std::stoi(text.substr(4, first - 4)));
    outcome.listing = text.substr(first + 1, second - first - 1);
    outcome.error = text.substr(second + 1);
    return outcome;
}

TEST_F(ZipSpaceTest, AWriteThatRunsOutOfSpaceLeavesNoPartialFile)
{
    // 2 MiB of data for a file system of 1 MiB.
    std::string data;
    for (std::size_t i = 0; i < 2 * kMiB; ++i)
        data += static_cast<char>((i * 7919) % 251);
    test::writeZip(archive(), {ZipMember{"KLIENT.EXE", data}});
    const auto unlimited = [](const std::string&) -> std::optional<std::uint64_t> { return std::uint64_t{1} << 62; };

    const SmallDiskOutcome outcome = extractOnSmallDisk(archive(), folder_.path("upd"), "size=1m", unlimited);

    if (!outcome.skipped.empty())
        GTEST_SKIP() << outcome.skipped;
    EXPECT_EQ(outcome.result, UnzipStatus::NoSpace) << outcome.error;
    EXPECT_EQ(outcome.listing, "") << "the partial file is removed";
    EXPECT_NE(outcome.error.find("Brak miejsca na dysku"), std::string::npos) << outcome.error;
    EXPECT_NE(outcome.error.find("2,0 MiB (2097152 B)"), std::string::npos) << outcome.error;
}

TEST_F(ZipSpaceTest, ASmallFileSystemRefusesALargeMemberAtOnce)
{
    test::writeZip(archive(), {ZipMember{"KLIENT.EXE", std::string(2 * kMiB, 'k')}});

    const SmallDiskOutcome outcome = extractOnSmallDisk(archive(), folder_.path("upd"), "size=1m", freeBytesIn);

    if (!outcome.skipped.empty())
        GTEST_SKIP() << outcome.skipped;
    EXPECT_EQ(outcome.result, UnzipStatus::NoSpace) << outcome.error;
    EXPECT_EQ(outcome.listing, "");
    EXPECT_NE(outcome.error.find("wolne jest 1,0 MiB (1048576 B)"), std::string::npos) << outcome.error;
}

}  // namespace
}  // namespace updater
