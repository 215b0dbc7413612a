/*
 * Drives HidReportQueue from both ends: push, stop and close on the delivering side, tryNext and
 * waitNext on the reading side. Reports are told apart by their first byte, which shows which of
 * them survived and in what order. The waiting tests let a helper thread act on the queue after a
 * short sleep and join it before the queue goes out of scope. The last test replaces the Sleeper
 * service, so its time is a plain counter.
 */
#include "platform/usb/HidReportQueue.h"

#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace platform;
using namespace std::chrono_literals;

namespace {

HidReport reportOf(std::uint8_t kind)
{
    HidReport r{};
    r[0] = kind;
    return r;
}

TEST(HidReportQueue, AFullQueueKeepsTheOldestAndDropsTheNewest)
{
    HidReportQueue queue(2);
    EXPECT_TRUE(queue.push(reportOf(1)));
    EXPECT_TRUE(queue.push(reportOf(2)));
    EXPECT_FALSE(queue.push(reportOf(3)));
    EXPECT_EQ(queue.droppedCount(), 1u);

    HidReport r;
    ASSERT_TRUE(queue.tryNext(r));
    EXPECT_EQ(r[0], 1);
    // Taking report 1 freed a slot, so 4 goes in behind 2 and is read after it.
    EXPECT_TRUE(queue.push(reportOf(4)));
    ASSERT_TRUE(queue.tryNext(r));
    EXPECT_EQ(r[0], 2);
    ASSERT_TRUE(queue.tryNext(r));
    EXPECT_EQ(r[0], 4);
    EXPECT_FALSE(queue.tryNext(r));
    // A depth of zero is raised to one.
    EXPECT_EQ(HidReportQueue(0).depth(), 1u);
}

TEST(HidReportQueue, AQueueKeepingTheNewestDropsItsOldest)
{
    HidReportQueue queue(1);
    queue.setKeepsNewest(true);
    EXPECT_TRUE(queue.push(reportOf(1)));
    // Still true: the result tells about the new report, and the loss of report 1 shows only in
    // droppedCount().
    EXPECT_TRUE(queue.push(reportOf(2)));
    EXPECT_EQ(queue.droppedCount(), 1u);
    HidReport r;
    ASSERT_TRUE(queue.tryNext(r));
    EXPECT_EQ(r[0], 2);
    EXPECT_FALSE(queue.tryNext(r));
}

TEST(HidReportQueue, AStoppedQueueTakesNothingButKeepsWhatItHolds)
{
    HidReportQueue queue(4);
    queue.push(reportOf(1));
    queue.stop();
    EXPECT_FALSE(queue.push(reportOf(2)));
    EXPECT_EQ(queue.droppedCount(), 0u);  // refused, not dropped for lack of room
    HidReport r;
    ASSERT_TRUE(queue.tryNext(r));
    EXPECT_EQ(r[0], 1);
    queue.start();
    EXPECT_TRUE(queue.push(reportOf(3)));
}

TEST(HidReportQueue, WaitNextEndsOnAReportOnCloseOrAfterItsTimeout)
{
    HidReportQueue queue(4);
    HidReport r;
    EXPECT_FALSE(queue.waitNext(r, 5ms));

    std::thread feeder([&] {
        std::this_thread::sleep_for(20ms);
        queue.push(reportOf(7));
    });
    ASSERT_TRUE(queue.waitNext(r, 5s));
    EXPECT_EQ(r[0], 7);
    feeder.join();

    std::thread closer([&] {
        std::this_thread::sleep_for(20ms);
        queue.close();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(queue.waitNext(r, 5s));
    // The bound lies far above the closer's 20 ms and below the 5 s timeout, so passing it shows
    // that close() ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    closer.join();
    EXPECT_TRUE(queue.isClosed());
    EXPECT_FALSE(queue.push(reportOf(8)));
}

TEST(HidReportQueue, AnInterruptEndsTheWaitUnderWayOrElseTheNextOneWithoutAReport)
{
    using Steady = std::chrono::steady_clock;
    HidReportQueue queue(4);
    HidReport r;
    // No wait is under way yet, so the queue has to remember the interrupt for the next one.
    queue.interruptWait();
    auto start = Steady::now();
    EXPECT_FALSE(queue.waitNext(r, 5s));
    EXPECT_LT(Steady::now() - start, 4s);
    // Taken by that wait: the next one runs its timeout.
    start = Steady::now();
    EXPECT_FALSE(queue.waitNext(r, 20ms));
    EXPECT_GE(Steady::now() - start, 20ms);

    std::thread waker([&] {
        std::this_thread::sleep_for(20ms);
        queue.interruptWait();
    });
    start = Steady::now();
    EXPECT_FALSE(queue.waitNext(r, 5s));
    EXPECT_LT(Steady::now() - start, 4s);
    waker.join();
    EXPECT_TRUE(queue.push(reportOf(9)));
    ASSERT_TRUE(queue.waitNext(r, 5s));
    EXPECT_EQ(r[0], 9);
}

// On a sleeper's virtual time the wait sleeps its whole timeout and then takes what the
// backend delivered meanwhile.
TEST(HidReportQueue, WaitNextOnVirtualTimeSleepsTheTimeoutThenTakesWhatCameDue)
{
    class CountingSleeper final : public Sleeper {
    public:
        void sleepFor(std::chrono::microseconds d) override { now += d; }
        std::chrono::microseconds now{0};
    } sleeper;
    Services::Override<Sleeper> useSleeper(sleeper);
    // The callback needs the queue it is handed to, so it goes through a pointer filled in after
    // construction. Until 3 ms have passed the && stops before self is used.
    HidReportQueue* self = nullptr;
    HidReportQueue queue(4, [&] {
        if (sleeper.now >= 3ms && self->size() == 0)
            self->push(reportOf(5));
    });
    self = &queue;
    HidReport r;
    // The first wait ends at 2 ms, before the report is due at 3 ms; the second ends at 4 ms and
    // finds it.
    EXPECT_FALSE(queue.waitNext(r, 2ms));
    EXPECT_EQ(sleeper.now, 2ms);
    ASSERT_TRUE(queue.waitNext(r, 2ms));
    EXPECT_EQ(r[0], 5);
    EXPECT_EQ(sleeper.now, 4ms);
    queue.push(reportOf(6));
    ASSERT_TRUE(queue.waitNext(r, 2ms));   // at once when a report is there
    EXPECT_EQ(sleeper.now, 4ms);
}

} // namespace
