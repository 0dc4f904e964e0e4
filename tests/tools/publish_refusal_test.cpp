/*
 * Hands mkrelease bad sources, blocked output folders and bad command lines from three tables,
 * then runs it directly to check its help, checksum, progress and empty-source output. A table row
 * joins a case name, a function that builds the case in the fixture's temporary folders, and a
 * part of the message expected on the error stream. The parameterised test bodies that consume the
 * rows come from the included header. The row name becomes part of the gtest name, so within a
 * table it has to be unique and made of letters, digits and underscores.
 */
#include <gtest/gtest.h>

#include "refusal_cases.h"

namespace updater::test {
namespace {

// 1979-12-31 12:00:00 UTC: before the first DOS date in any zone.
constexpr std::time_t kBefore1980 = 315489600;
// 2038-01-19 03:14:08 UTC: one second past the extended timestamp's range.
constexpr std::time_t kPast2038 = 2147483648;

// The test body writes a good file first, so each row shows that one file with a bad time stops
// the whole release. 315489600 is 43200 seconds before 1980 begins in UTC, which is 13:00 on 31
// December 1979 in the fixture's Polish zone. 2147483648 is 2^31, one more than a signed 32-bit
// count of seconds holds.
const RefusedRelease kRefusedReleases[] = {
    {"time_before_1980", [](const fs::path& s) { plainFile(s / "old.txt", kBefore1980); }, "1980 to 2038"},
    {"time_past_2038", [](const fs::path& s) { plainFile(s / "far.txt", kPast2038); }, "1980 to 2038"},
};

INSTANTIATE_TEST_SUITE_P(Publish, RefusedReleases, testing::ValuesIn(kRefusedReleases),
                         [](const auto& info) { return std::string(info.param.what); });

// The source holds top.txt and Data/x.txt, so publishing needs qv_1 and qv_1/data as folders and
// qv_1/info.dat as a file. Each row puts the wrong kind of entry in one of these places. The last
// says "data" because archive paths are lower-case.
const Obstacle kObstacles[] = {
    {"manifest_is_a_folder", [](const fs::path& o, const fs::path&) { fs::create_directories(o / "qv_1" / "info.dat"); },
     shownPath("qv_1/info.dat") + " in the output folder is not a regular file"},
    {"release_folder_is_a_file", [](const fs::path& o, const fs::path&) { writeBytes(o / "qv_1", "x"); },
     "qv_1 in the output folder is not a folder"},
    {"sub_folder_is_a_file", [](const fs::path& o, const fs::path&) { writeBytes(o / "qv_1" / "data", "x"); },
     shownPath("qv_1/data") + " in the output folder is not a folder"},
};

INSTANTIATE_TEST_SUITE_P(Publish, OutputObstacles, testing::ValuesIn(kObstacles),
                         [](const auto& info) { return std::string(info.param.what); });

// The words of a command line: paths in UTF-8.
using Words = std::vector<std::string>;

// When these run, the source folder holds only top.txt and the output folder does not exist yet.
// The "web" folder does not exist either, so the nesting check has to work for an output folder
// still to be created.
const BadCommandLine kBadCommandLines[] = {
    {"nothing", [](const fs::path&, const fs::path&) { return Words{}; }, "expected"},
    {"source_only", [](const fs::path& s, const fs::path&) { return Words{utf8Path(s)}; }, "expected"},
    {"three_folders",
     [](const fs::path& s, const fs::path& o) { return Words{utf8Path(s), utf8Path(o), utf8Path(o)}; }, "expected"},
    {"unknown_option", [](const fs::path& s, const fs::path& o) { return Words{"--force", utf8Path(s), utf8Path(o)}; },
     "unknown option --force"},
    {"checksum_without_file", [](const fs::path&, const fs::path&) { return Words{"--checksum"}; },
     "--checksum takes one file"},
    {"help_with_arguments", [](const fs::path& s, const fs::path&) { return Words{"--help", utf8Path(s)}; },
     "takes no"},
    {"missing_source", [](const fs::path& s, const fs::path& o) { return Words{utf8Path(s / "missing"), utf8Path(o)}; },
     "not a folder"},
    {"source_is_a_file",
     [](const fs::path& s, const fs::path& o) { return Words{utf8Path(s / "top.txt"), utf8Path(o)}; }, "not a folder"},
    {"output_is_a_file", [](const fs::path& s, const fs::path&) { return Words{utf8Path(s), utf8Path(s / "top.txt")}; },
     "not a folder"},
    {"same_folder", [](const fs::path& s, const fs::path&) { return Words{utf8Path(s), utf8Path(s)}; },
     "one inside the other"},
    {"output_inside_source", [](const fs::path& s, const fs::path&) { return Words{utf8Path(s), utf8Path(s / "web")}; },
     "one inside the other"},
    {"source_inside_output",
     [](const fs::path& s, const fs::path&) { return Words{utf8Path(s), utf8Path(s.parent_path())}; },
     "one inside the other"},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, BadCommandLines, testing::ValuesIn(kBadCommandLines),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ReleaseFolders, HelpExplainsTheUsage)
{
    // Help that was asked for is a success and goes to the normal output; a bad command line ends
    // with status 2 and only points to --help on the error stream.
    const RunResult run = runTool({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Usage: mkrelease SOURCE_DIR OUT_DIR"), std::string::npos);
    EXPECT_NE(run.out.find("--checksum FILE"), std::string::npos);
    EXPECT_TRUE(run.err.empty());
}

TEST_F(ReleaseFolders, ChecksumOptionPrintsTheFilesChecksum)
{
    struct Case {
        std::string bytes;
        std::string printed;
    };
    // The first three results equal 5808 plus the sum of the bytes: 5808 + 97 + 98 + 99 = 6102,
    // and 5808 + 101 * 97 = 15605. For 10000 bytes of 0xFF that sum would be 2555808, but 55808 is
    // expected, so the row pins down how large sums come out, and that 0xFF does not count as -1.
    const Case cases[] = {{"", "5808\n"}, {"abc", "6102\n"}, {std::string(101, 'a'), "15605\n"},
                          {std::string(10000, '\xFF'), "55808\n"}};
    for (const auto& c : cases) {
        writeBytes(root_ / "file", c.bytes);
        const RunResult run = runTool({"--checksum", utf8Path(root_ / "file")});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.printed) << c.bytes.size() << " bytes";
    }

    // The command line itself is well formed here, so the status is 1 and not 2.
    const RunResult missing = runTool({"--checksum", utf8Path(root_ / "missing")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_NE(missing.err.find(shownPath(utf8Path(root_ / "missing"))), std::string::npos) << missing.err;
}

TEST_F(ReleaseFolders, ProgressCountsTheFilesAndLargeReleasesAreWarnedAbout)
{
    // Counting from 1000 gives every name four digits, so byte order is also number order: f1000
    // comes first and f1100 is the 101st.
    for (int i = 0; i < 101; ++i)
        plainFile(source_ / ("f" + std::to_string(1000 + i)));
    RunResult run = publish();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("1/101 f1000\n"), std::string::npos);
    EXPECT_NE(run.err.find("101/101 f1100\n"), std::string::npos);
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << "101 files fit a client's selection";

    // One more file makes 102, the smallest count that warns. It sorts last, so it also gets the
    // last progress line.
    plainFile(source_ / "f1101");
    run = publish();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("warning: the release lists 102 files"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("102/102 f1101\n"), std::string::npos);
}

TEST_F(ReleaseFolders, EmptySourceGivesAnEmptyManifestAndAWarning)
{
    fs::create_directories(source_ / "empty" / "folder");
    const RunResult run = publish();
    ASSERT_EQ(run.status, 0) << run.err;
    // readBytes records a failure when it cannot open the file, so a manifest that was never
    // written does not pass as an empty one.
    EXPECT_EQ(readBytes(release() / "info.dat"), "");
    EXPECT_NE(run.err.find("holds no files"), std::string::npos);
    EXPECT_EQ(treeBytes(out_).size(), 1u) << "no archive for empty folders";
}

}  // namespace
}  // namespace updater::test
