#include "platform/input/DesktopLayout.h"
#include "platform/input/DesktopLayoutTracker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using platform::DesktopLayout;
using platform::PixelPoint;
using platform::PixelRect;
using platform::ScreenArea;

TEST(DesktopLayout, MapsLogicalPointsToPixelsOnTheScreenThatHoldsThem)
{
    // A 1920x1080 screen at the origin, a HiDPI screen to its right (1280x720 logical,
    // 2560x1440 pixels) and a 1024x768 screen below the first.
    const DesktopLayout layout({{0, 0, 1920, 1080, 1.0}, {1920, 0, 1280, 720, 2.0}, {0, 1080, 1024, 768, 1.0}});
    struct Case {
        int x, y;
        PixelPoint expected;
    };
    for (const Case& c : {
             Case{0, 0, {0, 0}},
             Case{1919, 1079, {1919, 1079}},
             Case{1920, 0, {1920, 0}},
             Case{1921, 10, {1922, 20}},
             Case{1920 + 1279, 719, {1920 + 2558, 1438}},
             Case{10, 1080 + 767, {10, 1847}},
             // outside every screen: taken to the nearest one
             Case{3300, 100, {1920 + 2760, 200}},
             Case{1500, 1500, {1500, 1500}},
         }) {
        EXPECT_EQ(layout.toPixels(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
    EXPECT_EQ(layout.pixelBounds(), (PixelRect{0, 0, 1920 + 2560, 1848}));
}

TEST(DesktopLayout, EmptyAndBrokenScreens)
{
    const DesktopLayout empty;
    EXPECT_EQ(empty.toPixels(-5, 7), (PixelPoint{-5, 7}));
    EXPECT_EQ(empty.pixelBounds(), PixelRect{});

    // Zero-sized screens are left out; a ratio that is not a positive number counts as 1.
    const DesktopLayout odd({{0, 0, 0, 600, 1.0}, {-800, -600, 800, 600, 0.0}});
    ASSERT_EQ(odd.screens().size(), 1u);
    EXPECT_EQ(odd.screens()[0].devicePixelRatio, 1.0);
    EXPECT_EQ(odd.pixelBounds(), (PixelRect{-800, -600, 800, 600}));
}

TEST(DesktopLayout, FollowsQtsScreensFromAnyThread)
{
    const DesktopLayout now = DesktopLayout::fromScreens();
    ASSERT_FALSE(now.isEmpty());
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(now.screens()[0], (ScreenArea{primary.x(), primary.y(), primary.width(), primary.height(),
                                            QGuiApplication::primaryScreen()->devicePixelRatio()}));

    EXPECT_EQ(platform::DesktopLayoutTracker().snapshot(), now);

    // Made on another thread, the tracker takes its copy once the GUI thread runs its loop.
    std::unique_ptr<platform::DesktopLayoutTracker> remote;
    std::thread([&remote] { remote = std::make_unique<platform::DesktopLayoutTracker>(); }).join();
    EXPECT_TRUE(remote->snapshot().isEmpty());
    QElapsedTimer timer;
    timer.start();
    while (remote->snapshot().isEmpty() && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    EXPECT_EQ(remote->snapshot(), now);
    std::thread([&remote] { remote.reset(); }).join();
    QCoreApplication::processEvents();
}
