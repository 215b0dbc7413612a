/*
 * Checks that a service double installed with Services::Override receives what the platform's free
 * functions send, for as long as the override is in scope. It also checks how failures travel: a
 * failed assertion throws ProgrammingError, and runGuarded turns an exception into a false result
 * and a log line. Each double is declared before its override, so it outlives the time it is
 * installed.
 */
#include "platform/foundation/Log.h"
#include "platform/foundation/ProgramExit.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Services.h"
#include "platform/testing/TestingBackends.h"

#include <gtest/gtest.h>

#include <new>

using platform::Services;

TEST(Services, OverridesNestAndRestore)
{
    platform::testing::RecordingProgramExit outer;
    platform::testing::RecordingProgramExit inner;
    {
        Services::Override<platform::ProgramExit> useOuter(outer);
        {
            // While this block lasts the inner override hides the outer one, so status 3 lands in
            // inner and status 4, sent after the block closes, lands in outer.
            Services::Override<platform::ProgramExit> useInner(inner);
            platform::exitProgram(3, "inner");
        }
        platform::exitProgram(4, "outer");
    }
    EXPECT_EQ(inner.status(), 3);
    EXPECT_EQ(inner.calls(), 1);
    EXPECT_EQ(outer.status(), 4);
    EXPECT_EQ(outer.reason(), "outer");
}

TEST(ProgrammingError, CarriesTheSourceBaseNameAndIsLoggedAtTheBoundary)
{
    platform::testing::CapturingLogSink sink;
    Services::Override<platform::LogSink> useSink(sink);

    bool ran = platform::runGuarded("paste", [] { PLATFORM_ASSERT(1 + 1 == 3, "assert failed. tool id error"); });
    EXPECT_FALSE(ran);
    // Stops the test here on a wrong count, because the next checks index the first line.
    ASSERT_EQ(sink.lines().size(), 1u);
    EXPECT_NE(sink.lines()[0].text.find("assert failed. tool id error"), std::string::npos);
    EXPECT_NE(sink.lines()[0].text.find("ServicesTest.cpp"), std::string::npos);
    // No slash may appear anywhere in the line, which shows that the directory part of the source
    // path was cut off.
    EXPECT_EQ(sink.lines()[0].text.find('/'), std::string::npos);

    try {
        PLATFORM_FAIL("Subclass should implement this method");
        FAIL() << "no exception";
    } catch (const platform::ProgrammingError& e) {
        EXPECT_EQ(e.message(), "Subclass should implement this method");
        EXPECT_EQ(e.sourceFile(), "ServicesTest.cpp");
        EXPECT_GT(e.line(), 0);
    }
    EXPECT_TRUE(platform::runGuarded("draw", [] {}));

    // Outside content that asks for more memory than there is ends the operation alone.
    sink.clear();
    EXPECT_FALSE(platform::runGuarded("paste", [] { throw std::bad_alloc(); }));
    EXPECT_TRUE(sink.contains("paste: ended, out of memory"));
}
