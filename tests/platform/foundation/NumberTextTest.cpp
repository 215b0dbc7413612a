/*
 * Checks that number formatting and parsing follow the C conventions whatever locale the process
 * runs in. One shared set of expectations runs first as the process starts, then again while a
 * locale with a comma decimal separator is switched on. Further tests check that the shortest form
 * parses back to the identical value, down to the smallest denormal, and that the strict parsers
 * return nothing for text that is not wholly a number in range.
 */
#include "platform/foundation/NumberText.h"

#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

using namespace platform::numbers;

namespace {

void expectFormatsAndParses()
{
    EXPECT_EQ(fixed6(1.5), "1.500000");
    EXPECT_EQ(fixed6(0.5), "0.500000");
    EXPECT_EQ(fixed6(-2.25), "-2.250000");
    EXPECT_EQ(fixed6(1234567.0000004), "1234567.000000");
    EXPECT_EQ(fixed(0.125, 2), "0.12"); // round half to even, as printf does
    EXPECT_EQ(shortest(0.1), "0.1");
    EXPECT_EQ(shortest(1.5f), "1.5");
    EXPECT_EQ(shortest(100.0), "100");
    EXPECT_EQ(parseDouble("1.5"), 1.5);
    EXPECT_EQ(parseFloat(" -0.25 "), -0.25f);
    EXPECT_EQ(parseDouble("+3"), 3.0);
    // The leading number, as a C-style conversion reads it.
    EXPECT_EQ(parseLeadingDouble(" -0.5e1x"), -5.0);
    EXPECT_EQ(parseLeadingDouble("2.5E+2,"), 250.0);
    // An exponent letter without digits is not part of the number, so reading stops after ".5".
    EXPECT_EQ(parseLeadingDouble("+.5e"), 0.5);
    EXPECT_EQ(parseLeadingDouble("1,5"), 1.0);
    // Hex is not understood here: the leading number is the 0 before the x.
    EXPECT_EQ(parseLeadingDouble("0x1A"), 0.0);
    for (const char* none : {"", " ", "x1", "+-1", "--1", "-", ".", "inf", "nan", "1e999"})
        EXPECT_EQ(parseLeadingDouble(none), std::nullopt) << '"' << none << '"';
}

} // namespace

TEST(NumberText, FormatsAndParsesInTheCLocale)
{
    expectFormatsAndParses();
}

TEST(NumberText, IgnoresACommaDecimalLocale)
{
    testsupport::CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no locale with a comma decimal separator is installed";
    // The printf family follows the C locale, so this proves that the comma is in force. Without
    // it the expectations below could pass in an unchanged locale.
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale switch did not take effect";
    expectFormatsAndParses();
    EXPECT_EQ(parseDouble("1,5"), std::nullopt);
}

TEST(NumberText, ShortestFormReadsBackExactly)
{
    const float floats[] = {0.1f, 1.0f / 3.0f, 85.00001f, -5.0e-8f, std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::denorm_min()};
    for (float f : floats)
        EXPECT_EQ(parseFloat(shortest(f)), f) << shortest(f);
    const double doubles[] = {0.1, 2.0 / 3.0, 1e300, -123456.789};
    for (double d : doubles)
        EXPECT_EQ(parseDouble(shortest(d)), d) << shortest(d);
}

TEST(NumberText, RefusesGarbage)
{
    for (const char* bad : {"", " ", "12abc", "1.5.2", "0x10", "--1", "+-1", "++1", "1,5", "abc", "1e", "inf", "nan"})
        EXPECT_EQ(parseDouble(bad), std::nullopt) << '"' << bad << '"';
    // 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds.
    for (const char* bad : {"", "12abc", "1.0", "9223372036854775808", "- 1", "0x1"})
        EXPECT_EQ(parseInt64(bad), std::nullopt) << '"' << bad << '"';
    EXPECT_EQ(parseInt("2147483648"), std::nullopt);
    EXPECT_EQ(parseInt("-2147483648"), std::numeric_limits<int>::min());
    EXPECT_EQ(parseInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    // The second argument admits infinity, which the default call refuses above.
    EXPECT_TRUE(std::isinf(*parseDouble("inf", true)));
    EXPECT_EQ(parseFloat("1e40"), std::nullopt); // out of float range
}
