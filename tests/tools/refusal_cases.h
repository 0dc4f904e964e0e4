#pragma once

// Releases and command lines that mkrelease refuses, checked alike whatever
// makes them: publish_refusal_test.cpp has the cases every system can hold,
// publish_posix_refusal_test.cpp those only POSIX can (links, named pipes,
// names Windows refuses). Each includes this once and gives its own tables.
#include <gtest/gtest.h>

#include <functional>

#include "release_fixture.h"

namespace updater::test {

inline void plainFile(const fs::path& path, std::time_t modified = kOddSecond)
{
    writeBytes(path, "data");
    setModified(path, modified);
}

// A source folder mkrelease refuses to publish.
struct RefusedRelease {
    const char* what;
    std::function<void(const fs::path& source)> make;
    std::string messagePart;
};

inline void PrintTo(const RefusedRelease& release, std::ostream* os) { *os << release.what; }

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

// Links and odd entries inside the output folder: nothing is written through
// them, and nothing at all is written.
struct Obstacle {
    const char* what;
    std::function<void(const fs::path& out, const fs::path& elsewhere)> make;
    std::string messagePart;
};

inline void PrintTo(const Obstacle& obstacle, std::ostream* os) { *os << obstacle.what; }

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

// Command lines mkrelease does not carry out, with status 2.
struct BadCommandLine {
    const char* what;
    std::function<std::vector<std::string>(const fs::path& source, const fs::path& out)> arguments;
    std::string messagePart;
};

inline void PrintTo(const BadCommandLine& commandLine, std::ostream* os) { *os << commandLine.what; }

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

}  // namespace updater::test
