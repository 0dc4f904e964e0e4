/*
 * Checks the built program from outside, by its exit status and what it prints. runProgram()
 * starts it without a shell and catches both output streams in files; the test then asks for a
 * checksum, the usage cases, a release and a refusal, in that order, on one source folder that it
 * adds to between runs.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "release_fixture.h"

extern char** environ;

namespace updater::test {
namespace {

// Runs the built program with `arguments`, its output caught in files.
RunResult runProgram(const fs::path& folder, const std::vector<std::string>& arguments)
{
    // argv points into these strings, so the list must be complete before the pointers are taken.
    std::vector<std::string> words{MKRELEASE_PROGRAM};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const fs::path out = folder / "stdout";
    const fs::path err = folder / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC lets one test run the program repeatedly in the same folder without reading an
    // earlier run's output.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    RunResult result;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return result;
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // An exit status is 0 to 255, so -1 can only mean that the program ended some other way, such
    // as by a signal.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readBytes(out);
    result.err = readBytes(err);
    return result;
}

TEST_F(ReleaseFolders, ProgramEndsWithTheStatusOfItsOutcome)
{
    writeBytes(source_ / "Data" / "x.dat", "abc");
    setModified(source_ / "Data" / "x.dat", kOddSecond);

    const RunResult checksum = runProgram(root_, {"--checksum", (source_ / "Data" / "x.dat").string()});
    EXPECT_EQ(checksum.status, 0) << checksum.err;
    EXPECT_EQ(checksum.out, "6102\n");

    EXPECT_EQ(runProgram(root_, {}).status, 2);
    EXPECT_EQ(runProgram(root_, {"--help"}).status, 0);

    const RunResult published = runProgram(root_, {source_.string(), out_.string()});
    EXPECT_EQ(published.status, 0) << published.err;
    // The last field must be the checksum that --checksum printed above.
    EXPECT_EQ(readBytes(release() / "info.dat"), "Data\\x.dat||2005-03-07 14:05:09|6102\r\n");
    // The folder is "Data" in the source and in info.dat, but "data" in the release.
    EXPECT_TRUE(fs::is_regular_file(release() / "data" / "x.dat.zip"));

    // The same source was published just before, so this name alone must cause the refusal.
    writeBytes(source_ / "a|b", "");
    const RunResult refused = runProgram(root_, {source_.string(), (root_ / "other").string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("\"a|b\""), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace updater::test
