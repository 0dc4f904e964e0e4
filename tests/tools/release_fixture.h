#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "release_files.h"
#include "shown_path.h"
#include "temp_folder.h"

namespace updater::test {

namespace fs = std::filesystem;

// 2005-03-07 14:05:09 in Poland's zone (13:05:09 UTC): an odd second, which
// the DOS time of a zip cannot hold.
constexpr std::time_t kOddSecond = 1110200709;

inline std::string readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << utf8Path(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out) << "cannot write " << utf8Path(path);
}

// Every regular file below `root` with its bytes, by relative path (UTF-8,
// "/" between folders).
inline std::map<std::string, std::string> treeBytes(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    if (!fs::exists(root))
        return tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            tree[utf8Path(entry.path().lexically_relative(root))] = readBytes(entry.path());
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

// A fresh folder holding `source` (the release) and room for `out`, in
// Poland's zone; both gone afterwards.
class ReleaseFolders : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(source_); }

    void TearDown() override
    {
        std::error_code ignored;
        // A test may have taken the permissions away: the folder must go all the same.
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    }

    // Writes a release file with the given permission bits (on POSIX) and time.
    void addFile(const std::string& relative, const std::string& bytes, mode_t mode = 0644,
                 std::time_t modified = kOddSecond)
    {
        const fs::path path = source_ / fsPath(relative);
        writeBytes(path, bytes);
        setPermissions(path, mode);
        setModified(path, modified);
    }

    RunResult publish() { return runTool({utf8Path(source_), utf8Path(out_)}); }

    fs::path release() const { return out_ / "qv_1"; }

    PolishZone zone_;
    test::TempFolder temp_{"mkrelease-test", testFolderBase()};
    fs::path root_ = fsPath(temp_.root());
    fs::path source_ = root_ / "source";
    fs::path out_ = root_ / "out";
};

}  // namespace updater::test
