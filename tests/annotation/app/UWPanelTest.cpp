// The program's panels: their level and window kind, and origin changes only while movable.
#include "annotation/app/UWPanel.h"

#include "platform/desktop/WindowStack.h"

#include <gtest/gtest.h>

using quillray::UWPanel;

TEST(UWPanel, CursorLevelFramelessToolWindow)
{
    UWPanel panel;
    // The level is asked of the shared window stack, not of the panel, so constructing a panel
    // must already have set it there.
    EXPECT_EQ(platform::WindowStack::shared().level(panel), platform::WindowLevel::Cursor);
    EXPECT_TRUE(panel.isWindow());
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(panel.windowType(), Qt::Tool);
    EXPECT_TRUE(panel.isMovable());
    EXPECT_FALSE(panel.isVisible());
}

TEST(UWPanel, OriginChangesOnlyWhileMovable)
{
    UWPanel panel;
    panel.resize(200, 100);
    panel.setFrameOrigin(QPoint(30, 40));
    EXPECT_EQ(panel.frame().topLeft(), QPoint(30, 40));

    panel.setIsMovable(false);
    panel.setFrameOrigin(QPoint(300, 400));
    // Both overloads, whole and fractional points, have to respect the flag; the panel stays at
    // (30, 40).
    panel.setFrameOrigin(platform::Point{500, 600});
    EXPECT_EQ(panel.frame().topLeft(), QPoint(30, 40));

    panel.setIsMovable(true);
    panel.setFrameOrigin(platform::Point{500.4f, 600.6f});
    // Coordinates go to the nearest whole pixel: 500.4 becomes 500 and 600.6 becomes 601, where
    // cutting off the fraction would give 600. Moving leaves the size as it was.
    EXPECT_EQ(panel.frame().topLeft(), QPoint(500, 601));
    EXPECT_EQ(panel.frame().size(), QSize(200, 100));
    // A point that is not a number moves nothing.
    panel.setFrameOrigin(platform::Point{std::numeric_limits<float>::quiet_NaN(), 1});
    EXPECT_EQ(panel.frame().topLeft(), QPoint(500, 601));
}
