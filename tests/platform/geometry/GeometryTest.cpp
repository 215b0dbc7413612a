/*
 * Checks the rectangle, point, size and colour helpers against literal expected values, with no
 * shared fixture. The rectangle tests hold one convention across the helpers: a rectangle covers
 * points only when both sides are positive, its far edges lie outside it, and negative sizes stay
 * as given. The text tests fix the written form, send values through toString and back through the
 * parsers, and repeat that under a decimal-comma locale where one is installed. The colour test
 * compares stored components exactly but allows a small tolerance once they have passed through
 * QColor.
 */
#include "platform/geometry/Color.h"
#include "platform/geometry/Geometry.h"

#include "tests/support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace platform;

namespace {

// Compares the stored bytes because == calls -0.0f and 0.0f equal, which would hide a sign lost on
// the way through text.
bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(Rect, EmptyWhenASideIsNotPositive)
{
    // Every ordered comparison with NaN is false, so a check written as width <= 0 would call the
    // NaN rectangle non-empty. The emptiness test has to be phrased so that only a side known to
    // be greater than zero passes.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Rect r;
        bool empty;
    } cases[] = {
        {makeRect(0, 0, 1, 1), false},   {makeRect(5, 5, 0, 10), true},
        {makeRect(5, 5, 10, 0), true},   {makeRect(5, 5, -3, 10), true},
        {makeRect(0, 0, nan, 1), true},  {Rect{}, true},
        {makeRect(-10, -10, 0.001f, 0.001f), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isEmpty(c.r), c.empty) << toString(c.r);
}

TEST(Rect, NegativeSizesAreNotNormalised)
{
    const Rect r = makeRect(10, 10, -4, 6);
    // The edges follow plain arithmetic on the stored values: maxX is 10 + -4 = 6, left of minX,
    // and midX is 10 - 2 = 8.
    EXPECT_EQ(minX(r), 10);
    EXPECT_EQ(maxX(r), 6);
    EXPECT_EQ(midX(r), 8);
    EXPECT_EQ(offsetBy(r, 1, 2), makeRect(11, 12, -4, 6));
    // The point lies within x 6 to 10 and y 10 to 16, the area a normalised rectangle would cover,
    // so a false answer shows that a negative side makes the rectangle empty.
    EXPECT_FALSE(containsPoint(r, Point{8, 12}));
    EXPECT_FALSE(intersects(r, makeRect(0, 0, 100, 100)));
    EXPECT_EQ(unionRect(r, makeRect(1, 1, 1, 1)), makeRect(1, 1, 1, 1));
}

TEST(Rect, IntersectionAndTouching)
{
    const Rect a = makeRect(0, 0, 10, 10);
    struct Case {
        Rect b;
        bool meet;
        Rect common;
    } cases[] = {
        {makeRect(5, 5, 10, 10), true, makeRect(5, 5, 5, 5)},
        {makeRect(10, 0, 5, 10), false, Rect{}},  // shares the right edge
        {makeRect(0, -5, 10, 5), false, Rect{}},  // shares the top edge
        {makeRect(10, 10, 1, 1), false, Rect{}},  // shares a corner
        {makeRect(2, 2, 3, 3), true, makeRect(2, 2, 3, 3)},
        {makeRect(-5, -5, 20, 20), true, a},
        {makeRect(2, 2, 0, 3), false, Rect{}},    // empty, even though inside
        {makeRect(20, 20, 5, 5), false, Rect{}},
    };
    // Each pair is tried in both orders, so a helper that checks only one operand for emptiness,
    // or compares edges on one side only, is caught.
    for (const Case& c : cases) {
        EXPECT_EQ(intersects(a, c.b), c.meet) << toString(c.b);
        EXPECT_EQ(intersects(c.b, a), c.meet) << toString(c.b);
        // Without a common area the result is exactly the zero rectangle. For the case at x 10,
        // plain edge arithmetic would instead leave a strip {10, 0} of width 0 and height 10.
        EXPECT_EQ(intersection(a, c.b), c.common) << toString(c.b);
        EXPECT_EQ(intersection(c.b, a), c.common) << toString(c.b);
    }
}

TEST(Rect, UnionIgnoresEmptyRectangles)
{
    const Rect a = makeRect(1, 2, 3, 4);
    // The far corners are (4, 6) and (12, 12), so the union runs from (1, 2) to (12, 12) and
    // measures 11 by 10.
    EXPECT_EQ(unionRect(a, makeRect(10, 10, 2, 2)), makeRect(1, 2, 11, 10));
    // The zero rectangle, the usual start of a union over a list, adds nothing.
    EXPECT_EQ(unionRect(Rect{}, a), a);
    // Zero width makes this rectangle empty despite its height of 100. If its position counted,
    // the origin would be dragged to -50.
    EXPECT_EQ(unionRect(a, makeRect(-50, -50, 0, 100)), a);
    // Two empty operands give the zero rectangle, not a copy of either one, so their positions are
    // lost.
    EXPECT_EQ(unionRect(makeRect(5, 5, 0, 0), makeRect(7, 7, -1, 2)), Rect{});
}

TEST(Rect, ContainmentIsHalfOpen)
{
    const Rect r = makeRect(0, 0, 10, 10);
    EXPECT_TRUE(containsPoint(r, Point{0, 0}));
    EXPECT_TRUE(containsPoint(r, Point{9.99f, 9.99f}));
    EXPECT_FALSE(containsPoint(r, Point{10, 5}));
    EXPECT_FALSE(containsPoint(r, Point{5, 10}));
    EXPECT_FALSE(containsPoint(r, Point{-0.01f, 5}));
    // With zero width no x can satisfy 0 <= x < 0, so even a point on the origin edge is outside.
    EXPECT_FALSE(containsPoint(makeRect(0, 0, 0, 10), Point{0, 5}));

    EXPECT_TRUE(containsRect(r, r));
    // Far edges may coincide: 2 + 8 reaches exactly 10. In the next case 2 + 9 reaches 11 and
    // fails.
    EXPECT_TRUE(containsRect(r, makeRect(2, 2, 8, 8)));
    EXPECT_FALSE(containsRect(r, makeRect(2, 2, 9, 8)));
    // An empty rectangle is not contained, even though its origin lies inside.
    EXPECT_FALSE(containsRect(r, makeRect(2, 2, 0, 0)));
}

TEST(Rect, InsetAndIntegral)
{
    // An inset moves the origin by the given amount and takes twice that from the side: 100 - 2 *
    // 4 = 92. Negative amounts undo it.
    EXPECT_EQ(insetBy(makeRect(10, 10, 100, 50), 4, 4), makeRect(14, 14, 92, 42));
    EXPECT_EQ(insetBy(makeRect(14, 14, 92, 42), -4, -4), makeRect(10, 10, 100, 50));
    // Insetting too far is not clamped: 4 - 2 * 3 = -2, which leaves an empty rectangle that keeps
    // its moved origin.
    EXPECT_EQ(insetBy(makeRect(0, 0, 4, 4), 3, 0), makeRect(3, 0, -2, 4));
    EXPECT_EQ(integral(makeRect(0.5f, 0.5f, 1, 1)), makeRect(0, 0, 2, 2));
    // Near edges round down and far edges round up, also below zero: x from -0.5 to 0.5 becomes -1
    // to 1, and y from -1.5 to -0.5 becomes -2 to 0. Truncating toward zero would cut off part of
    // the area.
    EXPECT_EQ(integral(makeRect(-0.5f, -1.5f, 1, 1)), makeRect(-1, -2, 2, 2));
    EXPECT_EQ(integral(makeRect(3, 4, 5, 6)), makeRect(3, 4, 5, 6));
    // Emptiness has to be settled before rounding, since rounding 3.5 outward both ways would turn
    // zero width into 3 to 4, a width of 1.
    EXPECT_EQ(integral(makeRect(3.5f, 4, 0, 6)), Rect{});
}

TEST(GeometryText, WritesTheBraceForms)
{
    EXPECT_EQ(toString(Point{1.5f, -2}), "{1.5, -2}");
    // 0.1f is not exactly one tenth, yet it is written with just the digits needed to read back
    // the same float.
    EXPECT_EQ(toString(Size{100, 0.1f}), "{100, 0.1}");
    EXPECT_EQ(toString(makeRect(10, 20, 100, 50)), "{{10, 20}, {100, 50}}");
    EXPECT_EQ(toString(Rect{}), "{{0, 0}, {0, 0}}");
}

TEST(GeometryText, FloatsReadBackExactly)
{
    // The list mixes values with no short decimal form, a significand of 24 one bits (16777215),
    // both ends of the normal range, the smallest subnormal and negative zero.
    const float values[] = {0.1f,
                            1.0f / 3.0f,
                            -2.5e-7f,
                            16777215.0f,
                            123456.789f,
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            -0.0f};
    // An ASSERT inside the lambda returns from the lambda only, so a failed parse ends that pass
    // over the values and not the whole test.
    auto check = [&] {
        for (float v : values) {
            const Rect r = makeRect(v, -v, v * 0.5f, 7);
            const auto back = parseRect(toString(r));
            ASSERT_TRUE(back.has_value()) << toString(r);
            EXPECT_TRUE(sameBits(back->origin.x, r.origin.x)) << toString(r);
            EXPECT_TRUE(sameBits(back->origin.y, r.origin.y)) << toString(r);
            EXPECT_TRUE(sameBits(back->size.width, r.size.width)) << toString(r);
            const auto size = parseSize(toString(r.size));
            ASSERT_TRUE(size.has_value());
            EXPECT_TRUE(sameBits(size->width, r.size.width));
            const auto point = parsePoint(toString(r.origin));
            ASSERT_TRUE(point.has_value());
            EXPECT_TRUE(sameBits(point->x, r.origin.x));
        }
    };
    check();
    // The object stays in scope through the second check. The skip comes after the first pass, so
    // the round trip is still tested on machines without such a locale.
    testsupport::CommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << "no comma-decimal locale on this machine";
    EXPECT_EQ(toString(Point{0.5f, 2.25f}), "{0.5, 2.25}");
    check();
}

TEST(GeometryText, ParsersAcceptLayoutAndRefuseEverythingElse)
{
    EXPECT_EQ(parsePoint("{1,2}"), (Point{1, 2}));
    EXPECT_EQ(parsePoint("  { 1 ,\t2 }\n"), (Point{1, 2}));
    EXPECT_EQ(parseSize("{1e3, -2.5}"), (Size{1000, -2.5f}));
    EXPECT_EQ(parseRect("{{1,2},{3,4}}"), makeRect(1, 2, 3, 4));

    // Besides broken layout, the list holds numbers that general readers often accept: nan, inf,
    // and 1e50, which is beyond the range of float.
    const char* badPoints[] = {"", "{}", "{1}", "{1, 2", "1, 2", "{1 2}", "{1, 2}x",
                               "{a, 2}", "{1, 2, 3}", "{nan, 1}", "{inf, 1}", "{1e50, 1}",
                               "{1,, 2}", "{{1, 2}}", "{1.5.5, 2}"};
    for (const char* text : badPoints) {
        EXPECT_FALSE(parsePoint(text).has_value()) << text;
        EXPECT_FALSE(parseSize(text).has_value()) << text;
        // The FromString form answers the zero value for bad text, so its result cannot be told
        // from a valid "{0, 0}"; only the optional from the parser shows the difference.
        EXPECT_EQ(pointFromString(text), Point{}) << text;
    }
    const char* badRects[] = {"", "{1, 2, 3, 4}", "{{1, 2}, {3, 4}", "{{1, 2} {3, 4}}",
                              "{{1, 2}, {3, 4}} {", "{{1, 2}, {3}}", "{{1, 2}, 3, 4}",
                              "{{1, 2}, {3, 4}, {5, 6}}"};
    for (const char* text : badRects) {
        EXPECT_FALSE(parseRect(text).has_value()) << text;
        EXPECT_EQ(rectFromString(text), Rect{}) << text;
    }
    EXPECT_EQ(sizeFromString("{3, 4}"), (Size{3, 4}));
}

TEST(Color, KeepsExactComponentsAndConvertsForPainting)
{
    EXPECT_EQ(Color::clear(), (Color{0, 0, 0, 0}));
    EXPECT_EQ(Color::gray(), (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_NE(Color::white(), Color::white().withAlpha(0.5f));
    EXPECT_EQ(Color::white().withAlpha(0.5f).a, 0.5f);

    const QColor q = Color{1, 0.5f, 0, 0.25f}.toQColor();
    EXPECT_EQ(q.red(), 255);
    // QColor keeps each channel as a 16-bit integer, so 0.5 returns only to within about 1/65535,
    // which the tolerance covers.
    EXPECT_NEAR(q.greenF(), 0.5, 1e-4);
    EXPECT_EQ(q.blue(), 0);
    EXPECT_NEAR(q.alphaF(), 0.25, 1e-4);
    // Out-of-range and NaN components are clamped instead of making an invalid QColor.
    const QColor clamped = Color{2, -1, std::nanf(""), 1}.toQColor();
    EXPECT_TRUE(clamped.isValid());
    EXPECT_EQ(clamped.red(), 255);
    EXPECT_EQ(clamped.green(), 0);
    EXPECT_EQ(clamped.blue(), 0);
    const Color back = Color::fromQColor(QColor(255, 0, 0));
    EXPECT_EQ(back, Color::red());
}
