#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "temp_folder.h"

namespace updater::test {

namespace fs = std::filesystem;

// Central European time with its summer time, as a client in Poland keeps it.
inline const char* const kPolishZone = "CET-1CEST,M3.5.0,M10.5.0/3";

// 2005-03-07 14:05:09 in kPolishZone (13:05:09 UTC): an odd second, which the
// DOS time of a zip cannot hold.
constexpr std::time_t kOddSecond = 1110200709;

inline std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out) << "cannot write " << path;
}

inline void setModified(const fs::path& path, std::time_t moment)
{
    const struct timespec times[2] = {{moment, 0}, {moment, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

inline struct stat statOf(const fs::path& path)
{
    struct stat facts {};
    EXPECT_EQ(::lstat(path.c_str(), &facts), 0) << path;
    return facts;
}

// Every regular file below `root` with its bytes, by relative path.
inline std::map<std::string, std::string> treeBytes(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    if (!fs::exists(root))
        return tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            tree[entry.path().lexically_relative(root).string()] = readBytes(entry.path());
    }
    return tree;
}

// What one run of mkrelease gave.
struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline RunResult runTool(const std::vector<std::string>& arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    RunResult result;
    result.status = runMkrelease(arguments, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// A fresh folder holding `source` (the release) and room for `out`, in the
// Polish time zone; both gone afterwards.
class ReleaseFolders : public testing::Test {
protected:
    void SetUp() override
    {
        source_ = root_ / "source";
        out_ = root_ / "out";
        fs::create_directories(source_);
        if (const char* zone = std::getenv("TZ"))
            savedZone_ = zone;
        ::setenv("TZ", kPolishZone, 1);
        ::tzset();
    }

    void TearDown() override
    {
        if (savedZone_)
            ::setenv("TZ", savedZone_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
        std::error_code ignored;
        // A test may have taken the permissions away: the folder must go all the same.
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    // Writes a release file with the given permission bits and time.
    void addFile(const std::string& relative, const std::string& bytes, mode_t mode = 0644,
                 std::time_t modified = kOddSecond)
    {
        const fs::path path = source_ / relative;
        writeBytes(path, bytes);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        setModified(path, modified);
    }

    RunResult publish() { return runTool({source_.string(), out_.string()}); }

    fs::path release() const { return out_ / "qv_1"; }

    test::TempFolder temp_{"mkrelease-test", "/tmp"};
    fs::path root_ = temp_.root();
    fs::path source_;
    fs::path out_;

private:
    std::optional<std::string> savedZone_;
};

}  // namespace updater::test
