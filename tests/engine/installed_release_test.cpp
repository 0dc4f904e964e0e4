/*
 * Checks that a release sequence number written as a line of text reads back unchanged, and that
 * text departing from that one form yields no number.
 */
#include <gtest/gtest.h>

#include "installed_release.h"
#include "release_statement.h"

namespace updater {
namespace {

TEST(InstalledReleaseText, ReadsBackWhatItWrites)
{
    // Zero and the largest permitted number are both valid.
    for (const std::uint64_t sequence : {std::uint64_t{0}, std::uint64_t{20261201120000}, kMaxReleaseSequence}) {
        const std::string text = installedReleaseText(sequence);
        EXPECT_EQ(parseInstalledReleaseText(text), sequence) << text;
    }
    EXPECT_EQ(installedReleaseText(20261201120000), "release-sequence 20261201120000\n");
}

TEST(InstalledReleaseText, RefusesAnythingElse)
{
    // A number has a single spelling: "012" is refused although "12" is fine, and the line must
    // end in exactly one line feed.
    for (const char* text : {"", "\n", "release-sequence \n", "release-sequence 12", "release-sequence 12\n\n",
                             "release-sequence 012\n", "release-sequence -1\n", "release-sequence 1 \n",
                             "release-sequence 12\r\n", "release-sequence 1000000000000000000\n",
                             "Release-sequence 12\n", "sequence 12\n", "release-sequence 1x\n"})
        EXPECT_EQ(parseInstalledReleaseText(text), std::nullopt) << text;
}

}  // namespace
}  // namespace updater
