// Qt and its libraries come with the window only: the window is a module
// built into the updater's file, loaded when the window is shown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "e2e_fixture.h"

namespace updater::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(UpdaterE2eTest, QtIsLoadedForTheWindowOnly)
{
    makeProgramFolder();
    writeProgramClient({6, 1, 0, 25});
    writeSettingsForServer(testing::closedLoopbackPort());
    // The loader names every library it loads on standard error.
    environment_.push_back("LD_DEBUG=files");

    const ProcessOutcome unattended = runUpdater({"--unattended"});
    EXPECT_EQ(unattended.exitStatus, 1);
    ASSERT_THAT(unattended.err, HasSubstr("libcurl")) << "the loader said nothing";
    EXPECT_THAT(unattended.err, Not(HasSubstr("libQt6")));
    EXPECT_THAT(unattended.err, Not(HasSubstr("cannot show the window")));

    // The window, waiting for OK: its module and Qt's widgets have come.
    environment_.push_back("QT_QPA_PLATFORM=offscreen");
    const auto window = startUpdater({});
    const bool shown = window->waitFor(
        [](const std::string&, const std::string& err) {
            return err.find("libQt6Widgets") != std::string::npos && err.find("offscreen") != std::string::npos;
        },
        kRunLimit);
    EXPECT_TRUE(shown) << window->err().substr(window->err().size() > 4000 ? window->err().size() - 4000 : 0);
    EXPECT_THAT(window->err(), Not(HasSubstr("cannot show the window")));
    window->sendSignal(SIGKILL);
    EXPECT_EQ(window->finish(kRunLimit).signal, SIGKILL);
}

}  // namespace
}  // namespace updater::e2e
