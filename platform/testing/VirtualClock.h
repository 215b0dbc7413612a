#pragma once
// Virtual time for tests: a Clock and a Sleeper in one. Time moves only when the test calls
// advance(); a thread in sleepFor waits until virtual time reaches its deadline.
//
//     platform::testing::VirtualClock clock;
//     platform::Services::Override<platform::Clock> c(clock);
//     platform::Services::Override<platform::Sleeper> s(clock);
//     ... start the thread ...
//     ASSERT_TRUE(clock.waitForSleepers(1));
//     clock.advance(1500us);
//
// advance() wakes the sleepers whose deadlines it passes in order of their deadlines (ties
// in the order they fell asleep): for each deadline, virtual time is set to it and advance
// waits until its sleepers have left sleepFor before it goes on. Destroying the clock wakes
// every sleeper.
#include "platform/foundation/Clock.h"
#include "platform/foundation/Sleeper.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>

namespace platform::testing {

class VirtualClock final : public Clock, public Sleeper {
public:
    explicit VirtualClock(std::chrono::microseconds start = std::chrono::microseconds(0));
    ~VirtualClock() override;

    std::chrono::microseconds now() const override;
    void sleepFor(std::chrono::microseconds duration) override;

    // Moves virtual time forward by duration (zero or less moves nothing).
    void advance(std::chrono::microseconds duration);
    // Threads now inside sleepFor.
    int sleeping() const;
    // Waits (in real time, up to timeout) until at least count threads are inside sleepFor.
    bool waitForSleepers(int count,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    // The earliest deadline of a sleeping thread, or -1 us when nobody sleeps.
    std::chrono::microseconds nextDeadline() const;
    // Every sleepFor that has returned, counted.
    std::int64_t completedSleeps() const;

private:
    struct Sleeper {
        std::chrono::microseconds deadline;
        std::uint64_t order;
        bool released = false;
        bool left = false;
    };

    void releaseAll(std::unique_lock<std::mutex>& lock);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::chrono::microseconds now_;
    std::list<Sleeper> sleepers_;
    std::uint64_t nextOrder_ = 0;
    std::int64_t completed_ = 0;
    bool closing_ = false;
};

} // namespace platform::testing
