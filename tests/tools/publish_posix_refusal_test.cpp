// What mkrelease refuses that only a POSIX file system can hold: names with
// "|", a double quotation mark or a line break, two names that differ only
// in case, symbolic links, named pipes, a file its owner may not read. The
// cases every system can hold are in publish_refusal_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "refusal_cases.h"

namespace updater::test {
namespace {

// Each row gives a name for the test, a step that fills the source folder and words the refusal
// must contain.
const RefusedRelease kRefusedReleases[] = {
    {"bar_in_name", [](const fs::path& s) { plainFile(s / "a|b.txt"); }, "\"a|b.txt\" holds \"|\""},
    {"line_break_in_folder", [](const fs::path& s) { plainFile(s / "two\nlines" / "x"); }, "line break"},
    {"same_name_in_upper_case",
     [](const fs::path& s) {
         // Two separate files here, since POSIX file systems commonly tell case apart.
         plainFile(s / "Readme.txt");
         plainFile(s / "README.TXT");
     },
     "one name to the updater"},
    {"symbolic_link_to_a_file",
     [](const fs::path& s) {
         // An ordinary file stands beside the link, so the release is not refused for being empty.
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
         // Opening a pipe for reading can block until a writer comes, so it has to be recognised
         // by its type, not by trying to read it.
         ASSERT_EQ(::mkfifo((s / "pipe").c_str(), 0600), 0);
     },
     "\"pipe\" is not a regular file"},
};

// The row's name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores, and no name twice.
INSTANTIATE_TEST_SUITE_P(Publish, RefusedReleases, testing::ValuesIn(kRefusedReleases),
                         [](const auto& info) { return std::string(info.param.what); });

// Three names, each bad in its own way, must all appear after a single run: the check may not stop
// at the first.
TEST_F(ReleaseFolders, EveryRefusedNameIsListedInOneRun)
{
    plainFile(source_ / "a|b");
    plainFile(source_ / "q\"q");
    plainFile(source_ / " lead");
    const RunResult run = publish();
    EXPECT_EQ(run.status, 1);
    // The quotation mark inside a name is printed as it is, so q"q is expected as "q"q".
    for (const char* name : {"\"a|b\"", "\"q\"q\"", "\" lead\""})
        EXPECT_NE(run.err.find(name), std::string::npos) << name << " missing from:\n" << run.err;
}

TEST_F(ReleaseFolders, UnreadableFileIsRefused)
{
    // Permission bits do not stop root from reading, so the refusal could not be brought about.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    plainFile(source_ / "secret.txt");
    fs::permissions(source_ / "secret.txt", fs::perms::none);
    const RunResult run = publish();
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("\"secret.txt\" cannot be read"), std::string::npos) << run.err;
    // The file must be found unreadable before the output folder is made.
    EXPECT_FALSE(fs::exists(out_));
}

// Here the source is not at fault but what already stands in the output folder o: links that lead
// to a second folder, e.
const Obstacle kObstacles[] = {
    {"release_folder_is_a_link", [](const fs::path& o, const fs::path& e) { fs::create_directory_symlink(e, o / "qv_1"); },
     "qv_1 in the output folder is a symbolic link"},
    {"sub_folder_is_a_link",
     [](const fs::path& o, const fs::path& e) {
         // qv_1 itself is a real folder in this row, so the check has to look one level further
         // down.
         fs::create_directories(o / "qv_1");
         fs::create_directory_symlink(e, o / "qv_1" / "data");
     },
     "qv_1/data in the output folder is a symbolic link"},
    {"archive_is_a_link",
     [](const fs::path& o, const fs::path& e) {
         fs::create_directories(o / "qv_1");
         // The link stands where the archive of top.txt would go; writing through it would reach a
         // file outside the output folder.
         fs::create_symlink(e / "victim", o / "qv_1" / "top.txt.zip");
     },
     "qv_1/top.txt.zip in the output folder is not a regular file"},
};

INSTANTIATE_TEST_SUITE_P(Publish, OutputObstacles, testing::ValuesIn(kObstacles),
                         [](const auto& info) { return std::string(info.param.what); });

const BadCommandLine kBadCommandLines[] = {
    {"output_inside_source_through_a_link",
     [](const fs::path& s, const fs::path&) {
         // As text, alias/web does not lie under the source. Only following the link shows that it
         // does, so comparing the paths as given would miss it.
         fs::create_directory_symlink(s, s.parent_path() / "alias");
         return std::vector<std::string>{s, s.parent_path() / "alias" / "web"};
     },
     "one inside the other"},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, BadCommandLines, testing::ValuesIn(kBadCommandLines),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace updater::test
