#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "release_fixture.h"

namespace updater::test {
namespace {

// 1979-12-31 12:00:00 UTC: before the first DOS date in any zone.
constexpr std::time_t kBefore1980 = 315489600;
// 2038-01-19 03:14:08 UTC: one second past the extended timestamp's range.
constexpr std::time_t kPast2038 = 2147483648;

struct RefusedRelease {
    const char* what;
    std::function<void(const fs::path& source)> make;
    std::string messagePart;
};

void PrintTo(const RefusedRelease& release, std::ostream* os) { *os << release.what; }

void plainFile(const fs::path& path, std::time_t modified = kOddSecond)
{
    writeBytes(path, "data");
    setModified(path, modified);
}

const RefusedRelease kRefusedReleases[] = {
    {"bar_in_name", [](const fs::path& s) { plainFile(s / "a|b.txt"); }, "\"a|b.txt\" holds \"|\""},
    {"line_break_in_folder", [](const fs::path& s) { plainFile(s / "two\nlines" / "x"); }, "line break"},
    {"same_name_in_upper_case",
     [](const fs::path& s) {
         plainFile(s / "Readme.txt");
         plainFile(s / "README.TXT");
     },
     "one name to the updater"},
    {"symbolic_link_to_a_file",
     [](const fs::path& s) {
         plainFile(s / "real.txt");
         fs::create_symlink("/etc/hostname", s / "link.txt");
     },
     "\"link.txt\" is a symbolic link"},
    {"symbolic_link_to_a_folder",
     [](const fs::path& s) {
         plainFile(s / "real.txt");
         fs::create_directory_symlink("/etc", s / "etc");
     },
     "\"etc\" is a symbolic link"},
    {"pipe",
     [](const fs::path& s) {
         plainFile(s / "real.txt");
         ASSERT_EQ(::mkfifo((s / "pipe").c_str(), 0600), 0);
     },
     "\"pipe\" is not a regular file"},
    {"time_before_1980", [](const fs::path& s) { plainFile(s / "old.txt", kBefore1980); }, "1980 to 2038"},
    {"time_past_2038", [](const fs::path& s) { plainFile(s / "far.txt", kPast2038); }, "1980 to 2038"},
};

class RefusedReleases : public ReleaseFolders, public testing::WithParamInterface<RefusedRelease> {};

TEST_P(RefusedReleases, WriteNothingAndEndWithStatusOne)
{
    plainFile(source_ / "good.txt");
    GetParam().make(source_);

    const RunResult run = publish();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(GetParam().messagePart), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out_)) << "nothing may be written";
}

INSTANTIATE_TEST_SUITE_P(Publish, RefusedReleases, testing::ValuesIn(kRefusedReleases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ReleaseFolders, EveryRefusedNameIsListedInOneRun)
{
    plainFile(source_ / "a|b");
    plainFile(source_ / "q\"q");
    plainFile(source_ / " lead");
    const RunResult run = publish();
    EXPECT_EQ(run.status, 1);
    for (const char* name : {"\"a|b\"", "\"q\"q\"", "\" lead\""})
        EXPECT_NE(run.err.find(name), std::string::npos) << name << " missing from:\n" << run.err;
}

TEST_F(ReleaseFolders, UnreadableFileIsRefused)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    plainFile(source_ / "secret.txt");
    fs::permissions(source_ / "secret.txt", fs::perms::none);
    const RunResult run = publish();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("\"secret.txt\" cannot be read"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out_));
}

// Links and odd entries inside the output folder: nothing is written through
// them, and nothing at all is written.
struct Obstacle {
    const char* what;
    std::function<void(const fs::path& out, const fs::path& elsewhere)> make;
    std::string messagePart;
};

void PrintTo(const Obstacle& obstacle, std::ostream* os) { *os << obstacle.what; }

const Obstacle kObstacles[] = {
    {"release_folder_is_a_link", [](const fs::path& o, const fs::path& e) { fs::create_directory_symlink(e, o / "qv_1"); },
     "qv_1 in the output folder is a symbolic link"},
    {"sub_folder_is_a_link",
     [](const fs::path& o, const fs::path& e) {
         fs::create_directories(o / "qv_1");
         fs::create_directory_symlink(e, o / "qv_1" / "data");
     },
     "qv_1/data in the output folder is a symbolic link"},
    {"archive_is_a_link",
     [](const fs::path& o, const fs::path& e) {
         fs::create_directories(o / "qv_1");
         fs::create_symlink(e / "victim", o / "qv_1" / "top.txt.zip");
     },
     "qv_1/top.txt.zip in the output folder is not a regular file"},
    {"manifest_is_a_folder", [](const fs::path& o, const fs::path&) { fs::create_directories(o / "qv_1" / "info.dat"); },
     "qv_1/info.dat in the output folder is not a regular file"},
    {"release_folder_is_a_file", [](const fs::path& o, const fs::path&) { writeBytes(o / "qv_1", "x"); },
     "qv_1 in the output folder is not a folder"},
};

class OutputObstacles : public ReleaseFolders, public testing::WithParamInterface<Obstacle> {};

TEST_P(OutputObstacles, AreNeverFollowed)
{
    plainFile(source_ / "top.txt");
    plainFile(source_ / "Data" / "x.txt");
    const fs::path elsewhere = root_ / "elsewhere";
    fs::create_directories(elsewhere);
    writeBytes(elsewhere / "victim", "keep");
    fs::create_directories(out_);
    GetParam().make(out_, elsewhere);
    const auto before = treeBytes(out_);

    const RunResult run = publish();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(GetParam().messagePart), std::string::npos) << run.err;
    EXPECT_EQ(treeBytes(elsewhere), (std::map<std::string, std::string>{{"victim", "keep"}}));
    EXPECT_TRUE(treeBytes(out_) == before) << "nothing may be written";
}

INSTANTIATE_TEST_SUITE_P(Publish, OutputObstacles, testing::ValuesIn(kObstacles),
                         [](const auto& info) { return std::string(info.param.what); });

// Command lines mkrelease does not carry out, with status 2.
struct BadCommandLine {
    const char* what;
    std::function<std::vector<std::string>(const fs::path& source, const fs::path& out)> arguments;
    std::string messagePart;
};

void PrintTo(const BadCommandLine& commandLine, std::ostream* os) { *os << commandLine.what; }

const BadCommandLine kBadCommandLines[] = {
    {"nothing", [](const fs::path&, const fs::path&) { return std::vector<std::string>{}; }, "expected"},
    {"source_only", [](const fs::path& s, const fs::path&) { return std::vector<std::string>{s}; }, "expected"},
    {"three_folders", [](const fs::path& s, const fs::path& o) { return std::vector<std::string>{s, o, o}; },
     "expected"},
    {"unknown_option",
     [](const fs::path& s, const fs::path& o) { return std::vector<std::string>{"--force", s, o}; },
     "unknown option --force"},
    {"checksum_without_file", [](const fs::path&, const fs::path&) { return std::vector<std::string>{"--checksum"}; },
     "--checksum takes one file"},
    {"help_with_arguments",
     [](const fs::path& s, const fs::path&) { return std::vector<std::string>{"--help", s}; }, "takes no"},
    {"missing_source",
     [](const fs::path& s, const fs::path& o) { return std::vector<std::string>{s / "missing", o}; },
     "not a folder"},
    {"source_is_a_file",
     [](const fs::path& s, const fs::path& o) { return std::vector<std::string>{s / "top.txt", o}; },
     "not a folder"},
    {"output_is_a_file",
     [](const fs::path& s, const fs::path&) { return std::vector<std::string>{s, s / "top.txt"}; },
     "not a folder"},
    {"same_folder", [](const fs::path& s, const fs::path&) { return std::vector<std::string>{s, s}; },
     "one inside the other"},
    {"output_inside_source",
     [](const fs::path& s, const fs::path&) { return std::vector<std::string>{s, s / "web"}; },
     "one inside the other"},
    {"source_inside_output",
     [](const fs::path& s, const fs::path&) { return std::vector<std::string>{s, s.parent_path()}; },
     "one inside the other"},
    {"output_inside_source_through_a_link",
     [](const fs::path& s, const fs::path&) {
         fs::create_directory_symlink(s, s.parent_path() / "alias");
         return std::vector<std::string>{s, s.parent_path() / "alias" / "web"};
     },
     "one inside the other"},
};

class BadCommandLines : public ReleaseFolders, public testing::WithParamInterface<BadCommandLine> {};

TEST_P(BadCommandLines, EndWithStatusTwoAndWriteNothing)
{
    plainFile(source_ / "top.txt");
    const auto before = treeBytes(root_);
    const RunResult run = runTool(GetParam().arguments(source_, out_));
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(GetParam().messagePart), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("mkrelease --help"), std::string::npos) << run.err;
    EXPECT_TRUE(treeBytes(root_) == before) << "nothing may be written";
}

INSTANTIATE_TEST_SUITE_P(CommandLine, BadCommandLines, testing::ValuesIn(kBadCommandLines),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(ReleaseFolders, HelpExplainsTheUsage)
{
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
    const Case cases[] = {{"", "5808\n"}, {"abc", "6102\n"}, {std::string(101, 'a'), "15605\n"},
                          {std::string(10000, '\xFF'), "55808\n"}};
    for (const auto& c : cases) {
        writeBytes(root_ / "file", c.bytes);
        const RunResult run = runTool({"--checksum", (root_ / "file").string()});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.printed) << c.bytes.size() << " bytes";
    }

    const RunResult missing = runTool({"--checksum", (root_ / "missing").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_NE(missing.err.find((root_ / "missing").string()), std::string::npos) << missing.err;
}

TEST_F(ReleaseFolders, ProgressCountsTheFilesAndLargeReleasesAreWarnedAbout)
{
    for (int i = 0; i < 101; ++i)
        plainFile(source_ / ("f" + std::to_string(1000 + i)));
    RunResult run = publish();
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("1/101 f1000\n"), std::string::npos);
    EXPECT_NE(run.err.find("101/101 f1100\n"), std::string::npos);
    EXPECT_EQ(run.err.find("warning"), std::string::npos) << "101 files fit a client's selection";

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
    EXPECT_EQ(readBytes(release() / "info.dat"), "");
    EXPECT_NE(run.err.find("holds no files"), std::string::npos);
    EXPECT_EQ(treeBytes(out_).size(), 1u) << "no archive for empty folders";
}

}  // namespace
}  // namespace updater::test
