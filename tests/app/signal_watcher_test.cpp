#include "signal_watcher.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "queue_event_loop.h"

namespace updater {
namespace {

using ::testing::HasSubstr;

TEST(SignalWatcherTest, TurnsSigtermIntoACallOnTheEventLoop)
{
    QueueEventLoop loop;
    int calls = 0;
    SignalWatcher watcher(loop, [&calls] { ++calls; });
    ASSERT_EQ(::raise(SIGTERM), 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (calls == 0 && std::chrono::steady_clock::now() < end)
        loop.processEvents(std::chrono::milliseconds(50));
    EXPECT_EQ(calls, 1);
}

// With no descriptor left for its pipe, the watcher refuses to start rather
// than leaving the stop signals without effect.
TEST(SignalWatcherTest, FailsToStartWhenItsPipeCannotBeMade)
{
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers check objects through a pipe of their own: with no
    // descriptor left they report every object as damaged.
    GTEST_SKIP() << "needs every descriptor taken, which the sanitizers' own checks cannot bear";
#endif
    QueueEventLoop loop;
    rlimit previous{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &previous), 0);
    std::vector<int> taken;
    rlimit tight = previous;
    tight.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    for (int fd = dup(0); fd >= 0; fd = dup(0))
        taken.push_back(fd);

    try {
        SignalWatcher watcher(loop, [] {});
        ADD_FAILURE() << "expected the watcher to refuse to start";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("SIGINT i SIGTERM"));
    }

    for (const int fd : taken)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &previous);
}

}  // namespace
}  // namespace updater
