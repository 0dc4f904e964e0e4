// The event loop of the window's thread: posted tasks, nested rounds, timers
// and wake-ups, on the system's own message queue.
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "loop_waits.h"
#include "win32_event_loop.h"

namespace updater::test {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using Clock = std::chrono::steady_clock;

// Runs the real event loop on the test's own thread and records in a shared log what ran and in
// which order. Tasks are queued with post(), and nothing happens until processEvents() or
// runUntil() handles a round. Helper threads post or wake but leave the log alone; their tasks
// write to it on the loop's thread, so it needs no lock. Time limits are set well apart from the
// expected times, so that a slow machine does not fail a correct loop.
class Win32EventLoopTest : public ::testing::Test {
protected:
    Win32EventLoop loop;
    std::vector<std::string> log;
};

TEST_F(Win32EventLoopTest, PostedTasksRunInOrderOnlyWhenEventsAreHandled)
{
    loop.post([this] { log.push_back("first"); });
    loop.post([this] { log.push_back("second"); });
    loop.post([this] { log.push_back("third"); });
    EXPECT_THAT(log, ElementsAre()) << "a task ran inside post()";

    loop.processEvents(0ms);
    EXPECT_THAT(log, ElementsAre("first", "second", "third"));
}

TEST_F(Win32EventLoopTest, TasksFromAnotherThreadRunInOrderAndEndAWait)
{
    // The delay lets the main thread enter its wait first. The 50 tasks may be spread over several
    // rounds, which is why the test waits for the last one instead of running a single round.
    std::thread poster([this] {
        std::this_thread::sleep_for(100ms);
        for (int i = 1; i <= 50; ++i)
            loop.post([this, i] { log.push_back(std::to_string(i)); });
    });
    const auto start = Clock::now();
    EXPECT_TRUE(runUntil(loop, [this] { return !log.empty() && log.back() == "50"; }));
    // The check before this is an expectation, not an assertion, so that a failure still reaches
    // the join; destroying a thread that was not joined ends the program.
    poster.join();

    std::vector<std::string> expected;
    for (int i = 1; i <= 50; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(log, expected);
    EXPECT_LT(Clock::now() - start, 5s);
}

TEST_F(Win32EventLoopTest, AWaitEndsAsSoonAsATaskComesFromAnotherThread)
{
    std::thread poster([this] {
        std::this_thread::sleep_for(100ms);
        loop.post([this] { log.push_back("posted"); });
    });
    const auto start = Clock::now();
    // The 10 s limit is far above the 100 ms delay, so a return within 5 s must come from the
    // posted task.
    loop.processEvents(10s);
    const auto waited = Clock::now() - start;
    poster.join();
    loop.processEvents(0ms);  // should the round have begun before the task came

    EXPECT_THAT(log, ElementsAre("posted"));
    EXPECT_LT(waited, 5s) << "the wait ran to its limit";
}

TEST_F(Win32EventLoopTest, WakeUpFromAnotherThreadEndsAWait)
{
    std::thread waker([this] {
        std::this_thread::sleep_for(100ms);
        loop.wakeUp();
    });
    const auto start = Clock::now();
    loop.processEvents(10s);
    const auto waited = Clock::now() - start;
    waker.join();
    // The lower bound rules out a loop that returns at once. It is half the waker's delay, because
    // the clock starts after the thread does.
    EXPECT_GE(waited, 50ms) << "the wait did not wait";
    EXPECT_LT(waited, 5s) << "the wake-up did not end the wait";
}

TEST_F(Win32EventLoopTest, AWaitWithNothingToDoLastsItsLimit)
{
    const auto start = Clock::now();
    loop.processEvents(200ms);
    EXPECT_GE(Clock::now() - start, 150ms);
}

// A task that handles events (as a transfer wait does) runs the tasks queued
// behind it there, still in order, and carries on after them.
TEST_F(Win32EventLoopTest, ANestedRoundRunsTheNextTasksInOrder)
{
    // The nested round takes "second" and "third" while the first task is still on the stack. The
    // rounds that follow must not run them again.
    loop.post([this] {
        log.push_back("outer begins");
        loop.processEvents(0ms);
        log.push_back("outer ends");
    });
    loop.post([this] { log.push_back("second"); });
    loop.post([this] { log.push_back("third"); });
    loop.processEvents(0ms);
    loop.processEvents(0ms);
    EXPECT_THAT(log, ElementsAre("outer begins", "second", "third", "outer ends"));
}

TEST_F(Win32EventLoopTest, WhatATaskPostsRunsInALaterRound)
{
    // A round leaves tasks posted during it for the next one.
    loop.post([this] {
        log.push_back("first");
        loop.post([this] { log.push_back("posted by first"); });
    });
    loop.processEvents(0ms);
    EXPECT_THAT(log, ElementsAre("first"));
    loop.processEvents(0ms);
    EXPECT_THAT(log, ElementsAre("first", "posted by first"));
}

TEST_F(Win32EventLoopTest, ATaskThatPostsItselfAgainLeavesEachRound)
{
    // Without that rule this task would keep its round busy forever. Here three rounds give three
    // entries, with one more copy still queued.
    std::function<void()> again = [&] {
        log.push_back("again");
        loop.post(again);
    };
    loop.post(again);
    for (int round = 0; round < 3; ++round)
        loop.processEvents(0ms);
    EXPECT_THAT(log, ElementsAre("again", "again", "again"));
}

// What a task throws comes out of the round that ran it; the tasks behind it
// run in the next.
TEST_F(Win32EventLoopTest, ATaskThrowingComesOutOfProcessEvents)
{
    loop.post([] { throw std::runtime_error("zadanie nieudane"); });
    loop.post([this] { log.push_back("behind"); });
    // The round ends at the exception, but the task behind it must stay queued and not be lost
    // with it.
    EXPECT_THROW(loop.processEvents(0ms), std::runtime_error);
    EXPECT_TRUE(runUntil(loop, [this] { return !log.empty(); }));
    EXPECT_THAT(log, ElementsAre("behind"));
}

TEST_F(Win32EventLoopTest, AOneShotTimerTicksOnceAndStops)
{
    const auto start = Clock::now();
    // Declared before the timer, so it outlives the callback that refers to it.
    Clock::duration firstTick{};
    auto timer = loop.makeTimer([&] {
        log.push_back("tick");
        firstTick = Clock::now() - start;
    });
    timer->startOnce(50ms);
    EXPECT_TRUE(timer->active());
    ASSERT_TRUE(runUntil(loop, [&] { return !log.empty(); }));
    EXPECT_FALSE(timer->active());
    EXPECT_GE(firstTick, 40ms);

    // Four times the interval, enough for a wrong repeat to show.
    loop.processEvents(200ms);
    EXPECT_THAT(log, ElementsAre("tick")) << "a one-shot timer ticked again";
}

TEST_F(Win32EventLoopTest, ARepeatingTimerTicksUntilStopped)
{
    bool ticked = false;
    auto timer = loop.makeTimer([&] { ticked = true; });
    timer->start(20ms);
    ASSERT_TRUE(runUntil(loop, [&] { return ticked; }));
    EXPECT_TRUE(timer->active());
    // Cleared so that the next wait can end only through a second tick.
    ticked = false;
    ASSERT_TRUE(runUntil(loop, [&] { return ticked; })) << "no second tick";

    timer->stop();
    EXPECT_FALSE(timer->active());
    ticked = false;
    loop.processEvents(150ms);
    // One more round, in case a tick was already in the queue when the timer stopped.
    loop.processEvents(0ms);
    EXPECT_FALSE(ticked) << "a stopped timer ticked";
}

TEST_F(Win32EventLoopTest, ATickMayRestartOrDestroyItsTimer)
{
    std::unique_ptr<EventLoop::Timer> restarted;
    restarted = loop.makeTimer([&] {
        log.push_back("restarted");
        // The first tick finds one entry and starts the timer again; the next finds at least two
        // and does not. The log is shared, so the other timer is set to the later 30 ms.
        if (log.size() < 2)
            restarted->startOnce(10ms);
    });
    std::unique_ptr<EventLoop::Timer> destroyed;
    destroyed = loop.makeTimer([&] {
        log.push_back("destroyed");
        // The timer goes away inside its own callback, so the loop must not use it once the
        // callback returns.
        destroyed.reset();
    });
    restarted->startOnce(10ms);
    destroyed->start(30ms);
    ASSERT_TRUE(runUntil(loop, [&] { return destroyed == nullptr && !restarted->active(); }));
    loop.processEvents(100ms);
    EXPECT_THAT(log, ::testing::UnorderedElementsAre("restarted", "restarted", "destroyed"));
}

TEST_F(Win32EventLoopTest, ATimerDestroyedBeforeItsTickNeverTicks)
{
    auto timer = loop.makeTimer([this] { log.push_back("tick"); });
    timer->start(10ms);
    // Sleeping handles no messages, so the tick falls due without being delivered, and the timer
    // is destroyed in exactly that state.
    Sleep(50);  // its WM_TIMER is due
    timer.reset();
    loop.processEvents(100ms);
    loop.processEvents(0ms);
    EXPECT_THAT(log, ElementsAre());
}

}  // namespace
}  // namespace updater::test
