#include "native_file.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace updater {
namespace {

// A part of a download is continued after the bytes its record vouches for:
// whatever lies beyond them (written after the record, before a power cut)
// goes, and the rest stays as it was.
struct ContinueCase {
    const char* what;
    std::optional<std::string> before;  // nothing: no file yet
    std::uint64_t keep;
    const char* after;  // once "X" is written
};

const ContinueCase kContinued[] = {
    {"a new file", std::nullopt, 0, "X"},
    {"an empty file", "", 0, "X"},
    {"a file as long as what is kept", "abc", 3, "abcX"},
    {"a file longer than what is kept", "abcdef", 3, "abcX"},
    {"a file of which nothing is kept", "abcdef", 0, "X"},
};

TEST(NativeFileTest, ContinuingKeepsTheBytesAskedForAndCutsTheRest)
{
    for (const ContinueCase& c : kContinued) {
        test::TempFolder folder("native-file");
        if (c.before)
            folder.write("part", *c.before);
        NativeFile file = NativeFile::openForContinuing(folder.path("part"), c.keep);
        file.write("X", 1);
        file.close();
        EXPECT_EQ(folder.read("part"), c.after) << c.what;
    }
}

TEST(NativeFileTest, AFileShorterThanWhatIsKeptIsNotContinued)
{
    test::TempFolder folder("native-file");
    folder.write("part", "abc");
    EXPECT_THROW(NativeFile::openForContinuing(folder.path("part"), 4), FileSystemError);
    EXPECT_EQ(folder.read("part"), "abc");
}

}  // namespace
}  // namespace updater
