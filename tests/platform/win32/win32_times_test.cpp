// Local time stamps by the zone's rules at each moment's own date: the same
// instant gives the same text as Linux's localtime in the same zone. The
// test runs with TZ=Europe/Warsaw (CMakeLists.txt), which wine takes for the
// system's zone.
#include "file_times.h"
#include "local_file_system.h"
#include "win32_test_support.h"

namespace updater {
namespace {

struct MomentCase {
    const char* name;
    std::time_t moment;
    const char* warsaw;  // what `TZ=Europe/Warsaw date -d @moment` prints
};

const MomentCase kMoments[] = {
    {"January", 1768471200, "2026-01-15 11:00:00"},
    {"July", 1784109600, "2026-07-15 12:00:00"},
    {"LastSecondOf1999", 946684799, "2000-01-01 00:59:59"},
};

class Win32TimesTest : public ::testing::TestWithParam<MomentCase> {};

TEST_P(Win32TimesTest, AMomentAndAFileOfThatMomentReadAsInWarsaw)
{
    const MomentCase& c = GetParam();
    EXPECT_EQ(formatLocalTime(c.moment), c.warsaw);

    test::TempFolder folder;
    folder.write("Plik.dat", "x");
    test::setModified(folder.path("Plik.dat"), c.moment);
    EXPECT_EQ(localModificationTime(folder.path("Plik.dat")), c.warsaw);
    LocalFileSystem files;
    EXPECT_EQ(files.modificationTime(folder.path("PLIK.DAT")), c.warsaw);
}

INSTANTIATE_TEST_SUITE_P(Moments, Win32TimesTest, ::testing::ValuesIn(kMoments),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Win32Times, AMomentBeyondTheCalendarRaisesOverflowAndAMissingFileFileNotFound)
{
    try {
        formatLocalTime(static_cast<std::time_t>(-20000000000LL));
        ADD_FAILURE() << "a moment before 1601 was formatted";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::Overflow);
    }
    test::TempFolder folder;
    test::expectRunError([&] { localModificationTime(folder.path("brak.dat")); }, ErrorNumber::FileNotFound,
                         folder.path("brak.dat"));
}

}  // namespace
}  // namespace updater
