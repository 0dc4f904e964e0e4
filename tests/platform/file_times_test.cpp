/*
 * Checks how a moment and a file's modification time become local date text, and which errors come
 * when they cannot. The results depend on the TZ variable, which belongs to the whole process, so
 * a fixture saves it before each test and puts it back afterwards. The file tests build on that
 * fixture and add files with a chosen modification time.
 */
#include "file_times.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#include "run_error.h"
#include "temp_folder.h"

namespace updater {
namespace {

// In a POSIX rule the offset is what must be added to local time to get UTC, so its sign looks
// reversed: CET-1 is one hour ahead of UTC, and <-05>5 is five hours behind.
const char* const kUtc = "UTC0";
const char* const kWarsaw = "CET-1CEST,M3.5.0,M10.5.0/3";  // POSIX rule, needs no zone files
const char* const kMinusFive = "<-05>5";

// Sets the process's time zone for one test and restores it afterwards.
class TimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const char* old = std::getenv("TZ"))
            saved_ = old;
    }

    void TearDown() override
    {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

    // tzset makes the C library take up the changed variable, so the next conversion uses the new
    // zone.
    static void useZone(const char* zone)
    {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

struct FormatCase {
    std::string name;
    const char* zone;
    std::time_t moment;
    std::string expected;
};

void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << c.moment;
}

class FormatLocalTime : public TimeZoneTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatLocalTime, GivesYearMonthDayHourMinuteSecond)
{
    useZone(GetParam().zone);
    EXPECT_EQ(formatLocalTime(GetParam().moment), GetParam().expected);
}

// The zone can change even the day: 1110160800 is 02:00 on 7 March 2005 in UTC, and five hours
// back gives 21:00 on 6 March. The moment 2147483648 is one second more than a signed 32-bit time
// can hold.
INSTANTIATE_TEST_SUITE_P(
    Moments, FormatLocalTime,
    ::testing::Values(
        FormatCase{"Afternoon", kUtc, 1110204309, "2005-03-07 14:05:09"},
        FormatCase{"Epoch", kUtc, 0, "1970-01-01 00:00:00"},
        FormatCase{"BeforeEpoch", kUtc, -1, "1969-12-31 23:59:59"},
        FormatCase{"LastSecondOfCentury", kUtc, 946684799, "1999-12-31 23:59:59"},
        FormatCase{"Past2038", kUtc, 2147483648, "2038-01-19 03:14:08"},
        FormatCase{"WinterTime", kWarsaw, 1110204309, "2005-03-07 15:05:09"},
        FormatCase{"SummerTime", kWarsaw, 1120744800, "2005-07-07 16:00:00"},
        FormatCase{"PreviousLocalDay", kMinusFive, 1110160800, "2005-03-06 21:00:00"}),
    [](const auto& info) { return info.param.name; });

TEST_F(TimeZoneTest, MomentBeyondTheCalendarRaisesOverflow)
{
    useZone(kUtc);
    try {
        // With a 64-bit time_t, the year of this moment does not fit the int that struct tm has
        // for it.
        formatLocalTime(std::numeric_limits<std::time_t>::max());
        FAIL() << "no error";
    } catch (const RunError& error) {
        EXPECT_EQ(error.number(), ErrorNumber::Overflow);
    }
}

// A fresh folder for the test's files, removed afterwards.
class ModificationTimeTest : public TimeZoneTest {
protected:
    std::string fileModifiedAt(const std::string& name, std::time_t moment)
    {
        const std::string path = (folder_ / name).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        // The first entry is the access time, the second the modification time. The latter lies
        // just short of the next second to show up rounding: 1110204309.999999999 must still read
        // as 14:05:09 in UTC.
        const timespec times[2] = {{moment, 0}, {moment, 999999999}};
        EXPECT_EQ(::futimens(fd, times), 0);
        ::close(fd);
        return path;
    }

    test::TempFolder temp_{"file-times-test"};
    std::filesystem::path folder_ = temp_.root();
};

TEST_F(ModificationTimeTest, IsTheLastModificationInLocalTime)
{
    // The fraction of a second is dropped, never rounded up.
    const std::string path = fileModifiedAt("klient.exe", 1110204309);
    useZone(kUtc);
    EXPECT_EQ(localModificationTime(path), "2005-03-07 14:05:09");
    useZone(kWarsaw);
    EXPECT_EQ(localModificationTime(path), "2005-03-07 15:05:09");
}

TEST_F(ModificationTimeTest, PathThatCannotBeExaminedRaisesRunError)
{
    // This is a plain file, so klient.exe/x uses it as a folder. The system reports that as
    // ENOTDIR and not ENOENT, hence a different error number for that case.
    fileModifiedAt("klient.exe", 0);
    const struct {
        std::string name;
        ErrorNumber expected;
    } cases[] = {
        {"missing.exe", ErrorNumber::FileNotFound},
        {"missing/klient.exe", ErrorNumber::FileNotFound},
        {"klient.exe/x", ErrorNumber::PathNotFound},
    };
    for (const auto& c : cases) {
        const std::string path = (folder_ / c.name).string();
        try {
            localModificationTime(path);
            ADD_FAILURE() << "no error for " << path;
        } catch (const RunError& error) {
            EXPECT_EQ(error.number(), c.expected) << error.what();
            EXPECT_THAT(error.what(), ::testing::HasSubstr(path));
        }
    }
}

}  // namespace
}  // namespace updater
