/*
 * Checks the real clock and sleeper against each other, then a virtual clock that serves as both.
 * Virtual time stands still until a test calls advance, which releases the sleeps whose deadlines
 * it reaches. Tests with sleeping threads first wait until the clock counts the sleeper, then
 * advance, then join. The polling test installs one clock as both services and steps a loop from
 * outside.
 */
#include "platform/foundation/Clock.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using platform::testing::VirtualClock;

namespace {

TEST(SteadyClockAndSleeper, SleepingMovesTheClockAtLeastThatFar)
{
    auto clock = platform::Clock::makeDefault();
    auto sleeper = platform::Sleeper::makeDefault();
    const auto before = clock->now();
    sleeper->sleepFor(2000us);
    EXPECT_GE(clock->now() - before, 2000us);
    sleeper->sleepFor(-5us); // returns at once
    EXPECT_GE(clock->now(), before);
}

TEST(VirtualClock, TimeMovesOnlyWhenAdvanced)
{
    VirtualClock clock(100us);
    EXPECT_EQ(clock.now(), 100us);
    clock.advance(1500us);
    EXPECT_EQ(clock.now(), 1600us);
    // A negative step is ignored, so 1600 stays 1600 and time does not run backwards.
    clock.advance(-10us);
    EXPECT_EQ(clock.now(), 1600us);
    clock.sleepFor(0us); // nothing to wait for
    // The zero sleep returned with no thread advancing the clock, yet it counts as completed.
    EXPECT_EQ(clock.completedSleeps(), 1);
}

TEST(VirtualClock, ASleeperWakesWhenItsDeadlineIsReached)
{
    VirtualClock clock;
    std::atomic<bool> woke{false};
    std::chrono::microseconds seen{};
    std::thread sleeper([&] {
        clock.sleepFor(1500us);
        seen = clock.now();
        woke = true;
    });
    // Without this wait the advance could come before the sleep began, and the deadline would then
    // be counted from a later time.
    ASSERT_TRUE(clock.waitForSleepers(1));
    EXPECT_EQ(clock.nextDeadline(), 1500us);
    clock.advance(1499us);
    EXPECT_FALSE(woke.load());
    EXPECT_EQ(clock.sleeping(), 1);
    clock.advance(1us);
    sleeper.join();
    EXPECT_TRUE(woke.load());
    EXPECT_EQ(seen, 1500us);
    EXPECT_EQ(clock.sleeping(), 0);
    // With nobody asleep there is no deadline, and -1us stands for that.
    EXPECT_EQ(clock.nextDeadline(), -1us);
}

TEST(VirtualClock, SleepersWakeInOrderOfTheirDeadlines)
{
    VirtualClock clock;
    const std::chrono::microseconds durations[] = {30us, 10us, 20us};
    std::atomic<int> done[3] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&, i] {
            clock.sleepFor(durations[i]);
            done[i] = 1;
        });
        ASSERT_TRUE(clock.waitForSleepers(i + 1));
    }
    clock.advance(10us);
    threads[1].join();
    EXPECT_EQ(clock.sleeping(), 2);
    EXPECT_EQ(done[0].load() + done[2].load(), 0);
    EXPECT_EQ(clock.nextDeadline(), 20us);
    clock.advance(25us); // passes 20 and 30 in one go
    threads[0].join();
    threads[2].join();
    EXPECT_EQ(clock.now(), 35us);
    EXPECT_EQ(clock.completedSleeps(), 3);
}

TEST(VirtualClock, DrivesAPollingThreadThroughTheServices)
{
    VirtualClock clock;
    platform::Services::Override<platform::Clock> useClock(clock);
    platform::Services::Override<platform::Sleeper> useSleeper(clock);
    std::atomic<bool> stop{false};
    std::atomic<int> loops{0};
    std::thread poller([&] {
        while (!stop) {
            ++loops;
            platform::sleepFor(1500us);
        }
    });
    for (int i = 1; i <= 4; ++i) {
        ASSERT_TRUE(clock.waitForSleepers(1));
        EXPECT_EQ(loops.load(), i);
        // Set while the poller is asleep, so its next look at the flag ends the loop: four passes
        // of 1500 us make the 6000 us checked below.
        if (i == 4)
            stop = true;
        clock.advance(1500us);
    }
    poller.join();
    EXPECT_EQ(platform::steadyNow(), 6000us);
}

TEST(VirtualClock, DestroyingTheClockWakesEverySleeper)
{
    auto clock = std::make_unique<VirtualClock>();
    std::thread sleeper([&] { clock->sleepFor(1h); });
    ASSERT_TRUE(clock->waitForSleepers(1));
    // Nothing advances through the hour, so the join below returns only if destruction releases
    // the sleep.
    clock.reset();
    sleeper.join();
    SUCCEED();
}

} // namespace
