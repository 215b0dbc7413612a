// SIGTERM and SIGINT as a request to quit: the callback runs later, from the event loop of
// the thread that installed the handlers, never inside the signal handler; the handlers that
// were in place come back afterwards.
#include "platform/foundation/QuitSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <vector>

namespace {

std::atomic<int> earlierHandlerCalls{0};
extern "C" void earlierHandler(int) { earlierHandlerCalls.fetch_add(1); }

void processEventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

TEST(QuitSignalsTest, EachSignalRunsTheCallbackFromTheEventLoopAndTheEarlierHandlersComeBack)
{
    struct sigaction earlier{}, savedTerm{}, savedInt{};
    earlier.sa_handler = earlierHandler;
    sigemptyset(&earlier.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &earlier, &savedTerm), 0);
    ASSERT_EQ(::sigaction(SIGINT, &earlier, &savedInt), 0);
    earlierHandlerCalls = 0;
    {
        std::vector<int> got;
        platform::QuitSignals handlers([&](int signal) { got.push_back(signal); });
        ASSERT_TRUE(handlers.installed());

        ASSERT_EQ(::raise(SIGTERM), 0);
        EXPECT_TRUE(got.empty()) << "nothing runs inside the handler";
        processEventsUntil([&] { return !got.empty(); });
        EXPECT_EQ(got, std::vector<int>{SIGTERM});

        ASSERT_EQ(::raise(SIGINT), 0);
        processEventsUntil([&] { return got.size() == 2; });
        EXPECT_EQ(got, (std::vector<int>{SIGTERM, SIGINT}));
        EXPECT_STREQ(platform::QuitSignals::name(SIGTERM), "SIGTERM");
        EXPECT_STREQ(platform::QuitSignals::name(SIGINT), "SIGINT");
        EXPECT_EQ(earlierHandlerCalls.load(), 0);
    }
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_EQ(earlierHandlerCalls.load(), 1);
    ::sigaction(SIGTERM, &savedTerm, nullptr);
    ::sigaction(SIGINT, &savedInt, nullptr);
}

} // namespace
