// How commands and the control end: a cancel that crosses a GET the worker
// has just finished, a cancel while curl waits for a reply that never comes,
// and the control's own end while a server stays silent. None of them may wait
// on the server, and a cancelled command reports nothing after 9 and 10.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <thread>

#include "transfer_fixture.h"

namespace updater::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TransferEnd : public TransferFixture {};

TEST_F(TransferEnd, ACancelThatCrossesAFinishedGetLeavesNoFileAndNoLateState)
{
    FtpServerOptions options;
    options.throttleBytesPerSecond = 64 * 1024;
    startServer(options);
    // Three seconds of data: execute() returns once logged in, well before
    // the end, even where this thread is slow (under wine or a sanitizer, on
    // a busy machine).
    server_->putFile("qv_1/plik.zip", randomBytes(192 * 1024));

    control_.execute("", getCommand("qv_1/plik.zip", local_ + "/plik.zip"));
    const std::size_t shown = states_.size();
    ASSERT_TRUE(control_.stillExecuting()) << "the GET ended before execute() returned";
    // This thread handles no event while the server sends the rest and the
    // worker finishes the file and reports its end: the cancel below crosses
    // that report.
    const auto sentWhole = [this] {
        const std::vector<FtpFileSent> sent = server_->filesSent();
        return !sent.empty() && sent.back().complete;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!sentWhole() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(sentWhole()) << "the server never sent the whole file";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    control_.cancel();

    EXPECT_FALSE(control_.stillExecuting());
    EXPECT_THAT(localEntries(), IsEmpty()) << "a cancelled GET stored its file";
    EXPECT_FALSE(waitUntil([] { return false; }, 300));
    EXPECT_THAT(std::vector<int>(states_.begin() + static_cast<std::ptrdiff_t>(shown), states_.end()),
                ElementsAre(9, 10));
    EXPECT_THAT(localEntries(), IsEmpty());

    // The connection was dropped: the next command logs in anew.
    EXPECT_EQ(run("DIR qv_1/").back(), 12);
    EXPECT_EQ(server_->loginCount(), 2);
}

// curl has the whole file and waits for the server's closing reply, which
// never comes (a wait of a whole time-out inside curl).
TEST_F(TransferEnd, ACancelWhileCurlAwaitsTheEndOfAFileFreesTheControlAtOnce)
{
    FtpServerOptions options;
    options.withholdRetrEnd = true;
    startServer(options);
    control_.setRequestTimeout(60);
    server_->putFile("qv_1/plik.zip", randomBytes(1000));

    control_.execute("", getCommand("qv_1/plik.zip", local_ + "/plik.zip"));
    ASSERT_TRUE(waitUntil([this] { return std::find(states_.begin(), states_.end(), 7) != states_.end(); }));
    EXPECT_FALSE(waitUntil([] { return false; }, 300));
    EXPECT_TRUE(control_.stillExecuting()) << "the GET ended without its closing reply";
    control_.cancel();
    EXPECT_THAT(localEntries(), IsEmpty());

    // Were the worker still waiting, this listing would not start for a minute.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run("DIR qv_1/").back(), 12);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10))
        << "the next command waited for the cancelled one";
    EXPECT_EQ(server_->loginCount(), 2);
}

struct EndCase {
    const char* name;
    FtpServerOptions options;
    const char* command;  // "%s" stands for the local folder
    int runUntilState;    // the control ends once this state has come
};

std::ostream& operator<<(std::ostream& out, const EndCase& c) { return out << c.name; }

FtpServerOptions ignoringQuit()
{
    FtpServerOptions options;
    options.ignoreQuit = true;
    return options;
}

FtpServerOptions throttled()
{
    FtpServerOptions options;
    options.throttleBytesPerSecond = 32 * 1024;
    return options;
}

class ControlEnd : public ::testing::TestWithParam<EndCase> {};

// The control goes while the server would keep curl waiting for a minute.
TEST_P(ControlEnd, DoesNotWaitOnTheServer)
{
    const EndCase& c = GetParam();
    FtpServerFixture server(c.options);
    server.putFile("qv_1/duzy.zip", std::string(4 * 1024 * 1024, 'x'));
    const test::TempFolder folder("control-end");
    const std::filesystem::path local = folder.root();
    auto control = std::make_unique<FtpTransferControl>(testLoop());
    control->setRemoteHost(server.host());
    control->setRemotePort(server.port());
    control->setUserName(server.user());
    control->setPassword(server.password());
    control->setRequestTimeout(60);
    std::vector<int> states;
    auto stateWatch = control->onStateChanged([&states](int state) { states.push_back(state); });

    std::string command = c.command;
    if (const auto at = command.find("%s"); at != std::string::npos)
        command.replace(at, 2, local.string());
    control->execute("", command);
    ASSERT_TRUE(waitUntil([&] { return std::find(states.begin(), states.end(), c.runUntilState) != states.end(); }));
    const auto start = std::chrono::steady_clock::now();
    control.reset();
    const std::int64_t took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

    EXPECT_LT(took, 1000) << "the control's end took " << took << " ms";
    EXPECT_TRUE(std::filesystem::is_empty(local)) << "a partial file was left";
}

INSTANTIATE_TEST_SUITE_P(
    Servers, ControlEnd,
    ::testing::Values(EndCase{"AKeptLoginOnAServerThatIgnoresQuit", ignoringQuit(), "DIR qv_1/", 12},
                      EndCase{"AGetUnderWay", throttled(), "GET qv_1/duzy.zip \"%s/duzy.zip\"", 7}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace updater::testing
