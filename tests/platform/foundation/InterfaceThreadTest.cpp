// Work refused on the interface thread: only there, logged once a kind in the shipped mode,
// a programming error each time in the failing mode, and nothing at all where the test stands
// for a program without an application object.
#include "platform/foundation/InterfaceThread.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Services.h"
#include "platform/testing/TestingBackends.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// The mode is shared by the whole program, so the fixture notes it before a test and puts it back
// afterwards, while log lines go to its own sink.
class InterfaceThreadTest : public ::testing::Test {
protected:
    // Back to the mode the test main chose.
    ~InterfaceThreadTest() override
    {
        // The earlier reporter cannot be read back, only whether the mode was failing, so a new
        // one that records a test failure is installed.
        platform::logInterfaceThreadWork();
        if (wasFailing_)
            platform::failInterfaceThreadWork([](const std::string& what) { ADD_FAILURE() << what; });
    }
    // Read while the fixture is built, before a test body switches the mode.
    const bool wasFailing_ = platform::interfaceThreadWorkFails();
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog{log};
};

TEST_F(InterfaceThreadTest, OnlyTheApplicationsThreadIsRefusedAndEachKindIsLoggedOnce)
{
    // Set explicitly, since the mode in force on entry may be the failing one, where the refusals
    // below would be reported.
    platform::logInterfaceThreadWork();
    bool onWorker = true;
    std::thread worker([&] { onWorker = platform::refuseInterfaceThread("A device command", "03 10 00 00"); });
    worker.join();
    EXPECT_FALSE(onWorker);
    EXPECT_TRUE(log.lines().empty());

    // The first argument is the kind and the second only a detail. Three refusals of two kinds
    // give two lines, and the first line keeps the detail of the first call.
    EXPECT_TRUE(platform::refuseInterfaceThread("A device command", "03 10 00 00"));
    EXPECT_TRUE(platform::refuseInterfaceThread("A device command", "04 00 12 04"));
    EXPECT_TRUE(platform::refuseInterfaceThread("A wait", "449.5 ms"));
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0].text, "A device command ran on the interface thread: 03 10 00 00.");
    EXPECT_EQ(log.lines()[0].level, platform::LogLevel::Error);

    // Lasts to the end of the scope. This thread then no longer counts as the interface thread, so
    // even an unseen kind is let through.
    platform::InterfaceThreadCheckSuspension noApplicationObject;
    EXPECT_FALSE(platform::onInterfaceThread());
    EXPECT_FALSE(platform::refuseInterfaceThread("A new kind", ""));
}

TEST_F(InterfaceThreadTest, TheFailingModeReportsEveryRefusalOrThrowsWithoutAReporter)
{
    std::vector<std::string> reported;
    platform::failInterfaceThreadWork([&](const std::string& what) { reported.push_back(what); });
    EXPECT_TRUE(platform::interfaceThreadWorkFails());
    platform::refuseInterfaceThread("A device command", "03 10 00 00");
    // The same kind and detail again: unlike the logging mode, this one reports repeats too.
    platform::refuseInterfaceThread("A device command", "03 10 00 00");
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], "A device command ran on the interface thread: 03 10 00 00.");

    // With no reporter to call, a refusal throws to whoever asked for the work.
    platform::failInterfaceThreadWork(nullptr);
    EXPECT_THROW(platform::refuseInterfaceThread("A device command", "03 10 00 00"), platform::ProgrammingError);

    platform::logInterfaceThreadWork();
    EXPECT_FALSE(platform::interfaceThreadWorkFails());
    // The same call that threw above now only logs, so the switch back has taken effect.
    EXPECT_NO_THROW(platform::refuseInterfaceThread("A device command", "03 10 00 00"));
}

} // namespace
