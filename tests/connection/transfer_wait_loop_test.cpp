/*
 * Checks the wait that keeps handling events until a transfer is over. A tick sets a done flag
 * when it finds the control idle, and waitForTransfer() runs rounds of the event loop until that
 * flag is set or throws WindowGone once the window has gone. The flag stays set until clearDone(),
 * so a test that wants a real wait clears it first. Most tests drive the rounds by hand through
 * PumpLoop; the last three use a QueueEventLoop with real timers and, in one case, a second
 * thread.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connection_fakes.h"
#include "loop_wait.h"
#include "queue_event_loop.h"
#include "transfer_wait_loop.h"

#include <chrono>
#include <thread>

namespace updater::testing {
namespace {

// A loop whose every round of events is a call of `onRound`; its timers
// keep their state but never tick by themselves.
class PumpLoop : public EventLoop {
public:
    // Drops the function, so nothing posted to this loop ever runs.
    void post(std::function<void()>) override {}
    // Ignores the time allowed and returns without sleeping. The round is counted before the
    // callback, so inside onRound the counter already holds the number of the current round,
    // starting at 1.
    void processEvents(std::chrono::milliseconds) override
    {
        ++rounds;
        if (onRound)
            onRound();
    }
    void wakeUp() override {}
    // The timers belong to an inner loop whose events nobody processes: they can be started,
    // stopped and asked for their state, but a tick comes only when a test calls it.
    std::unique_ptr<Timer> makeTimer(std::function<void()> tick) override { return timers_.makeTimer(tick); }

    int rounds = 0;
    std::function<void()> onRound;

private:
    QueueEventLoop timers_;
};

// Members are built in the order written, so control_ and loop_ must stay above wait_, which is
// constructed from them. pumps_ and onPump_ are other names for the loop's own members, not
// copies.
class TransferWaitLoopTest : public ::testing::Test {
protected:
    CallLog log_;
    FakeControl control_{log_};
    PumpLoop loop_;
    int& pumps_ = loop_.rounds;
    std::function<void()>& onPump_ = loop_.onRound;
    TransferWaitLoop wait_{control_, loop_};
};

TEST_F(TransferWaitLoopTest, ReturnsAtOnceWithoutEventsWhenTheFlagIsSet)
{
    wait_.tick();
    ASSERT_TRUE(wait_.transferDone());
    wait_.waitForTransfer();
    EXPECT_EQ(pumps_, 0);
}

TEST_F(TransferWaitLoopTest, HandlesEventsUntilATickFindsTheControlIdle)
{
    control_.executing = true;
    wait_.clearDone();
    // Rounds 1 and 2 tick while the control is busy and leave the flag alone. Round 3 makes the
    // control idle before its tick, so that same tick sets the flag and no fourth round runs.
    onPump_ = [this] {
        if (pumps_ == 3)
            control_.executing = false;
        wait_.tick();
    };
    wait_.waitForTransfer();
    EXPECT_EQ(pumps_, 3);
    EXPECT_TRUE(wait_.transferDone());
}

// The control is idle throughout, so whether tickNow() sets the flag depends on the timer alone.
TEST_F(TransferWaitLoopTest, AnEarlyTickCountsOnlyWhileTheTimerRuns)
{
    wait_.clearDone();
    wait_.tickNow();  // enabled, but no period yet: the timer does not tick
    EXPECT_FALSE(wait_.transferDone());
    wait_.setTimerInterval(5);
    wait_.tickNow();
    EXPECT_TRUE(wait_.transferDone());
    wait_.clearDone();
    wait_.setTimerInterval(0);
    wait_.tickNow();
    EXPECT_FALSE(wait_.transferDone()) << "a stopped timer must not set the flag";
}

TEST_F(TransferWaitLoopTest, TheTickOnlyEverSetsTheFlag)
{
    control_.executing = true;
    wait_.tick();
    EXPECT_FALSE(wait_.transferDone());
    control_.executing = false;
    wait_.tick();
    control_.executing = true;
    wait_.tick();
    EXPECT_TRUE(wait_.transferDone()) << "a busy control never clears the flag";
    wait_.clearDone();
    EXPECT_FALSE(wait_.transferDone());
}

TEST_F(TransferWaitLoopTest, AWindowGoneDuringTheWaitEndsIt)
{
    control_.executing = true;
    wait_.clearDone();
    // The control stays busy and no round ticks, so the flag cannot end this wait. The exception
    // must come after round 2, without a further round.
    onPump_ = [this] {
        if (pumps_ == 2)
            wait_.windowGone();
    };
    EXPECT_THROW(wait_.waitForTransfer(), WindowGone);
    EXPECT_EQ(pumps_, 2);
}

// The lost window takes precedence over a set flag, and clearDone() does not undo it. The check
// comes before any events are handled, hence no rounds.
TEST_F(TransferWaitLoopTest, EveryWaitAfterTheWindowHasGoneEndsAtOnce)
{
    wait_.windowGone();
    wait_.tick();
    EXPECT_THROW(wait_.waitForTransfer(), WindowGone) << "even with the flag set";
    wait_.clearDone();
    EXPECT_THROW(wait_.waitForTransfer(), WindowGone);
    EXPECT_EQ(pumps_, 0);
}

struct TimerStep {
    bool setEnabled;  // true: setTimerEnabled(value); false: setTimerInterval(value)
    int value;
    // What timerTicking() must return right after this step.
    bool ticking;
};

struct TimerCase {
    const char* name;
    std::vector<TimerStep> steps;
};

std::ostream& operator<<(std::ostream& out, const TimerCase& c)
{
    return out << c.name;
}

// The fixture is already a ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TimerStates : public TransferWaitLoopTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(TimerStates, TicksOnlyWhenEnabledWithAPeriod)
{
    EXPECT_FALSE(wait_.timerTicking()) << "no period before the first one is set";
    int step = 0;
    // The steps act on one wait loop, so each expectation depends on the steps before it.
    for (const TimerStep& s : GetParam().steps) {
        if (s.setEnabled)
            wait_.setTimerEnabled(s.value != 0);
        else
            wait_.setTimerInterval(s.value);
        EXPECT_EQ(wait_.timerTicking(), s.ticking) << "after step " << step;
        ++step;
    }
}

// The timer is enabled from the start, which is why a period of 5 as the first step sets it
// ticking. In DisablingStopsIt the last step sets the period again while the timer is disabled,
// and it must stay stopped.
INSTANTIATE_TEST_SUITE_P(
    Timer, TimerStates,
    ::testing::Values(TimerCase{"OkActionStartsIt", {{true, 1, false}, {false, 5, true}}},
                      TimerCase{"PeriodZeroStopsIt", {{true, 1, false}, {false, 5, true}, {false, 0, false}}},
                      TimerCase{"DisablingStopsIt", {{false, 5, true}, {true, 0, false}, {false, 5, false}}},
                      TimerCase{"NegativePeriodStopsIt", {{false, 5, true}, {false, -1, false}}},
                      TimerCase{"EnablingWithoutPeriodDoesNotStartIt", {{true, 0, false}, {true, 1, false}}}),
    [](const ::testing::TestParamInfo<TimerCase>& info) { return std::string(info.param.name); });

TEST_F(TransferWaitLoopTest, TheTimerStaysStoppedOnceTheWindowHasGone)
{
    wait_.setTimerInterval(5);
    wait_.windowGone();
    EXPECT_FALSE(wait_.timerTicking());
    wait_.setTimerInterval(5);
    wait_.setTimerEnabled(true);
    EXPECT_FALSE(wait_.timerTicking());
}

TEST(TransferWaitLoopOnALoop, RealTicksEndTheWaitOnceTheControlIsIdle)
{
    CallLog log;
    FakeControl control(log);
    QueueEventLoop loop;
    TransferWaitLoop wait(control, loop);
    control.executing = true;
    wait.setTimerEnabled(true);
    wait.setTimerInterval(5);
    wait.clearDone();
    // Runs as an event of the loop inside waitForTransfer(), after about 50 ms; a later 5 ms tick
    // then finds the control idle and sets the flag.
    const auto idle = loop.makeTimer([&control] { control.executing = false; });
    idle->startOnce(std::chrono::milliseconds(50));
    wait.waitForTransfer();
    EXPECT_TRUE(wait.transferDone());
}

TEST(TransferWaitLoopOnALoop, AWindowClosedFromAnEventEndsTheWait)
{
    CallLog log;
    FakeControl control(log);
    QueueEventLoop loop;
    TransferWaitLoop wait(control, loop);
    // The control never becomes idle here, so only the window's end can finish the wait.
    control.executing = true;
    wait.setTimerInterval(5);
    wait.clearDone();
    const auto close = loop.makeTimer([&wait] { wait.windowGone(); });
    close->startOnce(std::chrono::milliseconds(30));
    EXPECT_THROW(wait.waitForTransfer(), WindowGone);
}

// A window closed from another thread (a stop signal's handler posts it) ends
// a wait that sleeps between ticks at once.
TEST(TransferWaitLoopOnALoop, AWindowClosedFromAnotherThreadEndsASleepingWait)
{
    CallLog log;
    FakeControl control(log);
    QueueEventLoop loop;
    TransferWaitLoop wait(control, loop);
    control.executing = true;
    // With a minute between ticks, a tick cannot explain an end within the one second allowed
    // below; the posted event itself must wake the loop.
    wait.setTimerInterval(60 * 1000);
    wait.clearDone();
    std::thread closer([&loop, &wait] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // Posted and not called directly, so that windowGone() runs on the thread that waits.
        loop.post([&wait] { wait.windowGone(); });
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(wait.waitForTransfer(), WindowGone);
    // The thread uses loop and wait by reference and must be joined before they go; destroying a
    // std::thread still joinable ends the program.
    closer.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

}  // namespace
}  // namespace updater::testing
