/*
 * Runs ZQFitSizeInRect over a table of bounds and contents and compares the whole resulting
 * rectangle, so position and size are checked together. Content smaller on both sides is centred
 * as it is unless scaling is forced; otherwise it is scaled by the tighter side and centred along
 * the other.
 */
#include "annotation/model/ZQFitSizeInRect.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillray;
using platform::makeRect;
using platform::Rect;
using platform::Size;

TEST(ZQFitSizeInRect, CentresOrScalesAsTheBoundsAllow)
{
    // For the wide content the factors are 100/200 = 0.5 and 100/50 = 2; the smaller wins, giving
    // 100 x 25 at y = (100 - 25) / 2 = 37.5.
    const struct {
        const char* name;
        Rect bounds;
        Size content;
        bool alwaysScale;
        Rect expected;
    } cases[] = {
        {"smaller content is centred unscaled", makeRect(0, 0, 100, 50), {10, 10}, false,
         makeRect(45, 20, 10, 10)},
        {"always-scale fills the height", makeRect(0, 0, 100, 50), {10, 10}, true,
         makeRect(25, 0, 50, 50)},
        {"equal size scales by 1", makeRect(5, 6, 40, 30), {40, 30}, false, makeRect(5, 6, 40, 30)},
        {"one side equal is not unscaled", makeRect(0, 0, 100, 50), {20, 50}, false,
         makeRect(40, 0, 20, 50)},
        {"wide content fills the width", makeRect(0, 0, 100, 100), {200, 50}, false,
         makeRect(0, 37.5f, 100, 25)},
        {"a tie fills the height", makeRect(0, 0, 100, 50), {200, 100}, false,
         makeRect(0, 0, 100, 50)},
        {"thumbnail of a large graphic", makeRect(0, 0, 2048, 2048), {4096, 1024}, false,
         makeRect(0, 768, 2048, 512)},
        {"zero width fills the height", makeRect(0, 0, 100, 50), {0, 80}, false,
         makeRect(50, 0, 0, 50)},
        {"zero height fills the width", makeRect(0, 0, 100, 50), {80, 0}, true,
         makeRect(0, 25, 100, 0)},
        {"no extent at all is a point", makeRect(0, 0, 100, 50), {0, 0}, true,
         makeRect(50, 25, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Rect r = ZQFitSizeInRect(c.bounds, c.content, c.alwaysScale);
        EXPECT_EQ(r, c.expected);
        // A content side of zero must not turn into NaN through a division.
        EXPECT_FALSE(std::isnan(r.size.width) || std::isnan(r.size.height));
    }
}
