#include "platform/desktop/ScreenCoordinates.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

const Rect mainScreen = makeRect(0, 0, 1440, 900);

TEST(ScreenCoordinates, ConvertsBetweenQtAndPlacementCoordinates)
{
    const ScreenCoordinates coords(QRect(0, 0, 1440, 900));
    // A panel 200 x 100 whose bottom is 300 above the screen's bottom has its top 500 below
    // the screen's top.
    EXPECT_EQ(coords.toQt(makeRect(1170, 300, 200, 100)), QRect(1170, 500, 200, 100));
    EXPECT_EQ(coords.fromQt(QRect(1170, 500, 200, 100)), makeRect(1170, 300, 200, 100));
    EXPECT_EQ(coords.topLeftForOrigin({1170, 300}, {200, 100}), QPoint(1170, 500));
    // The main screen itself is at the origin.
    EXPECT_EQ(coords.fromQt(QRect(0, 0, 1440, 900)), mainScreen);

    // A second screen above the main one, and a main screen not at the desktop's origin.
    EXPECT_EQ(coords.fromQt(QRect(0, -768, 1024, 768)), makeRect(0, 900, 1024, 768));
    const ScreenCoordinates shifted(QRect(100, 50, 1440, 900));
    EXPECT_EQ(shifted.fromQt(QRect(100, 50, 1440, 900)), mainScreen);
    EXPECT_EQ(shifted.fromQt(QRect(1540, 50, 1024, 768)), makeRect(1440, 132, 1024, 768));
    for (const QRect& r : {QRect(7, 9, 60, 400), QRect(-300, 1000, 33, 44)})
        EXPECT_EQ(shifted.toQt(shifted.fromQt(r)), r);
}

} // namespace
} // namespace platform
