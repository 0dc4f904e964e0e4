// The README's first command, scripts/demo, run as a newcomer would run it
// (unattended, on a fresh folder): it must end with the updater's own exit
// status and leave the demo's program folder updated.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "file_content.h"
#include "temp_folder.h"
#include "updater_process.h"

namespace updater::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kCompletedLine =
    R"({"kind":"information","title":"Aktualizacja oprogramowania","text":"Aktualizacja zakończona"})";

using test::readFile;

// The demo as the README offers it: over FTP, and from a web server over
// HTTPS through a proxy.
class DemoScript : public ::testing::TestWithParam<std::vector<std::string>> {
protected:
    ProcessOutcome runDemo()
    {
        std::vector<std::string> arguments{"--unattended", "--build-dir", UPDATER_BUILD_DIR, "--demo-dir",
                                           demo_.string()};
        arguments.insert(arguments.end(), GetParam().begin(), GetParam().end());
        UpdaterProcess demo(std::string(UPDATER_SOURCE_DIR) + "/scripts/demo", arguments, cleanEnvironment());
        return demo.finish(std::chrono::minutes(3));
    }

    bool throughProxy() const
    {
        return std::find(GetParam().begin(), GetParam().end(), "--proxy") != GetParam().end();
    }

    test::TempFolder folder_{"demo-test"};
    fs::path demo_ = folder_.root();
};

TEST_P(DemoScript, ExitsWithTheUpdatersStatusAndLeavesTheFolderUpdated)
{
    const ProcessOutcome first = runDemo();
    ASSERT_FALSE(first.hung) << first.err;
    EXPECT_EQ(first.exitStatus, 0) << first.out << first.err;
    EXPECT_NE(first.out.find(kCompletedLine), std::string::npos) << first.out;

    const fs::path program = demo_ / "Program Klienta";
    const fs::path release = demo_ / "release-6.1.0.26";
    for (const char* name : {"klient.exe", "pomoc.txt", "wersje.txt", "dane/cennik.csv"})
        EXPECT_TRUE(readFile(program / name) == readFile(release / name)) << name << " differs from the release";
    EXPECT_TRUE(fs::is_regular_file(program / "backup" / "klient.exe"));
    // The demo's release is signed and its client checks it.
    EXPECT_TRUE(fs::is_regular_file(demo_ / "ftp-home" / "qv_1" / "info.sig"));
    EXPECT_TRUE(fs::is_regular_file(program / "updater.state")) << "no signed release was recorded";
    for (const auto& entry : fs::directory_iterator(program / "upd"))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path() << " left in the staging folder";
    if (throughProxy()) {
        EXPECT_NE(readFile(demo_ / "proxy.log").find("open "), std::string::npos) << "the proxy carried nothing";
    }

    // The second run finds nothing to update and still reports completion.
    const ProcessOutcome second = runDemo();
    EXPECT_EQ(second.exitStatus, 0) << second.out << second.err;
    EXPECT_NE(second.out.find(kCompletedLine), std::string::npos) << second.out;
}

INSTANTIATE_TEST_SUITE_P(Ways, DemoScript,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"--https", "--proxy"}),
                         [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
                             return info.param.empty() ? std::string("Ftp") : std::string("HttpsThroughAProxy");
                         });

}  // namespace
}  // namespace updater::e2e
