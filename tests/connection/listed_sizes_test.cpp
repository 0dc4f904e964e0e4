#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "listed_sizes.h"

namespace updater {
namespace {

using Sizes = std::map<std::string, std::int64_t>;

struct ListingCase {
    const char* what;
    const char* listing;
    Sizes sizes;
};

class ListedSizes : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListedSizes, ReadsTheRegularFilesOfAUnixListing)
{
    EXPECT_EQ(listedFileSizes(GetParam().listing), GetParam().sizes) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Listings, ListedSizes,
    ::testing::Values(
        ListingCase{"owner and group, a time and a year",
                    "-rw-r--r--   1 ftp      ftp          4239 Jun 01 12:00 file050.dat.zip\r\n"
                    "-rw-r--r--   1 ftp      ftp       3145728 Dec 31  2024 duzy.zip\r\n",
                    {{"file050.dat.zip", 4239}, {"duzy.zip", 3145728}}},
        ListingCase{"no group; the last line without its end",
                    "-rw-r--r-- 1 owner 17 jan 5 09:30 info.dat", {{"info.dat", 17}}},
        ListingCase{"a name with blanks keeps them", "-rw-r--r-- 1 a b 5 Jun 01 12:00 nazwa z  odstępami.zip\n",
                    {{"nazwa z  odstępami.zip", 5}}},
        ListingCase{"folders, links and devices are no files",
                    "drwxr-xr-x 2 a b 4096 Jun 01 12:00 dane\n"
                    "lrwxrwxrwx 1 a b 9 Jun 01 12:00 skrot.zip -> duzy.zip\n"
                    "crw-rw-rw- 1 a b 1, 3 Jun 01 12:00 null\n",
                    {}},
        ListingCase{"a total line, DOS and odd lines are left out",
                    "total 12\n"
                    "06-01-26  12:00PM                 4239 dos.zip\n"
                    "-rw-r--r-- 1 a b x12 Jun 01 12:00 nieliczba.zip\n"
                    "-rw-r--r-- 1 a b 12 Jux 01 12:00 miesiac.zip\n"
                    "-rw-r--r-- 1 a b 12 Jun 01 12:00\n"
                    "-rw-r--r-- 1 a b 99999999999999999999 Jun 01 12:00 ogromny.zip\n"
                    "-rw-r--r-- 1 a b 0 Jun 01 12:00 zero.zip\n"
                    "\n",
                    {}},
        ListingCase{"a name listed twice counts with its larger size",
                    "-rw-r--r-- 1 a b 10 Jun 01 12:00 dwa.zip\n-rw-r--r-- 1 a b 7000000 Jun 01 12:00 dwa.zip\n",
                    {{"dwa.zip", 7000000}}}),
    [](const ::testing::TestParamInfo<ListingCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace updater
