/*
 * Tests the two ways of handing calls to the main thread: a queue drained by the test, and the Qt
 * backend that runs on the application's event loop. Workers post calls or post and wait, while
 * the test thread plays the main thread and decides when they run. A failure in a call goes back
 * to the waiting caller, or to the log if nobody waits. Both parts also cover the end of life,
 * when the queue is destroyed or the application object is gone.
 */
#include "platform/foundation/MainThread.h"

#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Services.h"
#include "platform/testing/QueuedMainThread.h"
#include "platform/testing/TestingBackends.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using platform::testing::QueuedMainThread;

namespace {

TEST(QueuedMainThread, PostedCallsWaitForTheTestAndRunInOrder)
{
    QueuedMainThread main;
    std::vector<int> ran;
    main.post([&] {
        ran.push_back(1);
        main.post([&] { ran.push_back(3); }); // queued while draining: runs in the same drain
    });
    main.post([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(main.pending(), 2u);
    // Two were pending, but the drain also takes the call queued by the first one, hence 3.
    EXPECT_EQ(main.runPending(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(QueuedMainThread, PostAndWaitRunsInlineOnTheMainThreadAndBlocksElsewhere)
{
    QueuedMainThread main;
    EXPECT_TRUE(main.isMainThread());
    int inline_ = 0;
    // Has to run at once: a queued call would wait for a drain that this same thread could not
    // start.
    main.postAndWait([&] { inline_ = 1; });
    EXPECT_EQ(inline_, 1);

    // Starts as true, so finding false at the end proves that the worker asked and got that
    // answer.
    std::atomic<bool> workerIsMain{true};
    std::atomic<bool> returned{false};
    std::atomic<bool> ranOnMain{false};
    std::thread worker([&] {
        workerIsMain = main.isMainThread();
        main.postAndWait([&] { ranOnMain = main.isMainThread(); });
        returned = true;
    });
    // Once the call is in the queue the worker cannot go on until it has run, so checking returned
    // here does not depend on timing.
    ASSERT_TRUE(main.waitForPending(1));
    EXPECT_FALSE(returned.load());
    EXPECT_TRUE(main.runOne());
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_TRUE(ranOnMain.load());
    EXPECT_FALSE(workerIsMain.load());
}

TEST(QueuedMainThread, FailuresGoBackToTheWaiterOrToTheLog)
{
    QueuedMainThread main;
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog(log);

    bool caught = false;
    std::thread worker([&] {
        try {
            // The exception is thrown on the main thread but comes out of postAndWait on the
            // worker; runPending does not pass it on to the test.
            main.postAndWait([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    });
    ASSERT_TRUE(main.waitForPending(1));
    main.runPending();
    worker.join();
    EXPECT_TRUE(caught);

    // A plain post has no waiter to receive the failure, so it ends in the log and the drain
    // carries on.
    main.post([] { PLATFORM_FAIL("graphic is nil"); });
    EXPECT_NO_THROW(main.runPending());
    EXPECT_TRUE(log.contains("graphic is nil"));
}

TEST(QueuedMainThread, DestroyingItReleasesWaitingCallers)
{
    auto main = std::make_unique<QueuedMainThread>();
    std::thread worker([&] { main->postAndWait([] {}); });
    ASSERT_TRUE(main->waitForPending(1));
    // The call is still queued and is never drained, so only the destructor can release the
    // worker; otherwise the join would hang.
    main.reset();
    worker.join();
    SUCCEED();
}

// The Qt backend, on the test program's application object.
struct QtMainThread : ::testing::Test {
    std::unique_ptr<platform::MainThread> main = platform::MainThread::makeDefault();

    // Spins the main thread's event queue until done or a timeout.
    static bool pumpUntil(const std::atomic<bool>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done.load() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done.load();
    }
};

TEST_F(QtMainThread, KnowsTheMainThread)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_TRUE(main->isMainThread());
    std::atomic<bool> other{true};
    std::thread([&] { other = main->isMainThread(); }).join();
    EXPECT_FALSE(other.load());
}

TEST_F(QtMainThread, PostFromAWorkerRunsOnTheMainThreadLater)
{
    std::atomic<bool> done{false};
    std::atomic<bool> onMain{false};
    std::thread([&] {
        main->post([&] {
            onMain = main->isMainThread();
            done = true;
        });
    }).join();
    // The worker has finished, so the call is posted, but no events have been processed since and
    // it cannot have run yet.
    EXPECT_FALSE(done.load());
    ASSERT_TRUE(pumpUntil(done));
    EXPECT_TRUE(onMain.load());
}

TEST_F(QtMainThread, PostAndWaitFromAWorkerReturnsAfterTheCallAndCarriesItsFailure)
{
    std::atomic<bool> finished{false};
    std::atomic<int> value{0};
    std::atomic<bool> caught{false};
    std::thread worker([&] {
        // 7 means the call ran on the main thread and -1 that it ran elsewhere; the initial 0
        // would mean that it did not run.
        main->postAndWait([&] { value = main->isMainThread() ? 7 : -1; });
        try {
            main->postAndWait([] { PLATFORM_FAIL("assert failed. tool id error"); });
        } catch (const platform::ProgrammingError&) {
            caught = true;
        }
        finished = true;
    });
    // The events have to be pumped before the join, because the worker is blocked until this
    // thread runs its calls. The result is asserted only after the join, since leaving the test
    // with a joinable thread would end the program.
    const bool ok = pumpUntil(finished);
    worker.join();
    ASSERT_TRUE(ok);
    EXPECT_EQ(value.load(), 7);
    EXPECT_TRUE(caught.load());

    int inline_ = 0;
    main->postAndWait([&] { inline_ = 1; });
    EXPECT_EQ(inline_, 1);
}

TEST_F(QtMainThread, APostedCallThatFailsIsLoggedNotThrownIntoTheEventLoop)
{
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog(log);
    std::atomic<bool> after{false};
    main->post([] { throw std::runtime_error("boom"); });
    // Posted after the failing call, so its arrival shows that the event loop survived the
    // exception and that the log can be read.
    main->post([&] { after = true; });
    ASSERT_TRUE(pumpUntil(after));
    EXPECT_TRUE(log.contains("boom"));
}

// A thread still winding down after the application object went posts into nothing: the call
// is dropped and said once, and the thread goes on (it used to end the program).
TEST(QtMainThreadAfterTheApplication, CallsPostedOnceItIsGoneAreDroppedAndSaidOnce)
{
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog(log);
    // The backend gets its application object from this function, so returning null plays a
    // program whose application has gone.
    const auto gone = platform::detail::makeQtMainThread([]() -> QCoreApplication* { return nullptr; });
    std::atomic<int> ran{0};
    std::atomic<bool> finished{false};
    std::thread([&] {
        gone->post([&] { ++ran; });
        // With nobody left to run the call, waiting would block for good; it has to return with
        // the call dropped.
        gone->postAndWait([&] { ++ran; });
        gone->post([&] { ++ran; });
        finished = true;
    }).join();
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(ran.load(), 0);
    EXPECT_FALSE(gone->isMainThread());
    // Three calls are dropped but the message may appear only once; each matching line adds 1.
    std::size_t said = 0;
    for (const auto& line : log.lines())
        said += line.text.find("calls posted from now on are dropped") != std::string::npos;
    EXPECT_EQ(said, 1u);
}

} // namespace
