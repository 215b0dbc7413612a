/*
 * Checks the arithmetic that places the tool bars and their panels, and the rule that spaces out
 * region notifications. The placement functions take plain rectangles, with y growing upward, and
 * return origins or a new set of frames, so these tests need no windows. The expected numbers
 * follow from a bar docked on a 1440 by 900 main screen or on a 1024 by 768 screen to its right.
 * The debounce reads time from the clock service, which a virtual clock replaces so that each step
 * is exact.
 */
#include "annotation/app/PanelPlacement.h"

#include "platform/foundation/Services.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

namespace quillray {
namespace {

using namespace std::chrono_literals;
using platform::makeRect;
using platform::Point;
using platform::Rect;
using platform::Size;

// The origin is the bottom left corner, so a y of 0 means resting on the bottom edge.
const Rect mainScreen = makeRect(0, 0, 1440, 900);

TEST(PanelPlacement, DocksBarsCentredOnTheScreenEdges)
{
    const Size bar{60, 400};
    // Right edge: 1440 - 60 = 1380. Centred: (900 - 400) / 2 = 250. The last argument picks the
    // left edge.
    EXPECT_EQ(verticalBarOrigin(mainScreen, bar, false), (Point{1380, 250}));
    EXPECT_EQ(verticalBarOrigin(mainScreen, bar, true), (Point{0, 250}));
    const Rect extended = makeRect(1440, 0, 1024, 768);
    // The screen's own origin must be added: 1440 + 1024 - 60 = 2404 across, and (768 - 400) / 2 =
    // 184 up.
    EXPECT_EQ(verticalBarOrigin(extended, bar, false), (Point{2404, 184}));
    EXPECT_EQ(verticalBarOrigin(extended, bar, true), (Point{1440, 184}));
    EXPECT_EQ(horizontalBarOrigin(mainScreen, {600, 60}), (Point{420, 0}));
    // Centred on the second screen: 1440 + (1024 - 600) / 2 = 1652.
    EXPECT_EQ(horizontalBarOrigin(extended, {600, 60}), (Point{1652, 0}));
}

// Only the sizes matter to the placement. The origins are throwaway values that no expected result
// repeats, except where a panel is meant to be left as it was.
SubWindowFrames sampleFrames()
{
    SubWindowFrames f;
    f.settingPanel = makeRect(-1, -1, 200, 120);
    f.settingTopPanel = makeRect(5, 5, 300, 80);
    f.colorPanel = makeRect(-1, -1, 220, 260);
    f.widthPanel = makeRect(-1, -1, 180, 50);
    f.shapePanel = makeRect(-1, -1, 250, 50);
    return f;
}

TEST(PanelPlacement, PanelsBesideABarAtTheRight)
{
    const Rect bar = makeRect(1380, 250, 60, 400);
    const auto f = subWindowsRight(bar, sampleFrames());
    // Right edge 10 left of the bar, bottom 50 above the bar's bottom.
    EXPECT_EQ(f.settingPanel, makeRect(1170, 300, 200, 120));
    // Chained to the settings panel: 1170 - 10 - 220 = 940, on the same bottom line.
    EXPECT_EQ(f.colorPanel, makeRect(940, 300, 220, 260));
    // The right edge is 10 left of the bar, 1380 - 10 - 180 = 1190, and the bottom 10 above the
    // colour panel's top, 300 + 260 + 10 = 570.
    EXPECT_EQ(f.widthPanel, makeRect(1190, 570, 180, 50));
    // Lined up with the width panel's left edge, above it.
    EXPECT_EQ(f.shapePanel, makeRect(1190, 630, 250, 50));
    // The settings panel of the horizontal bars is not touched by a vertical placement.
    EXPECT_EQ(f.settingTopPanel, sampleFrames().settingTopPanel);
}

TEST(PanelPlacement, PanelsBesideABarAtTheLeft)
{
    const Rect bar = makeRect(0, 250, 60, 400);
    const auto f = subWindowsLeft(bar, sampleFrames());
    // Mirrored: 60 + 10 = 70 for the panels next to the bar, and 70 + 200 + 10 = 280 for the
    // colour panel beyond the settings panel.
    EXPECT_EQ(f.settingPanel, makeRect(70, 300, 200, 120));
    EXPECT_EQ(f.colorPanel, makeRect(280, 300, 220, 260));
    EXPECT_EQ(f.widthPanel, makeRect(70, 570, 180, 50));
    EXPECT_EQ(f.shapePanel, makeRect(70, 630, 250, 50));
}

TEST(PanelPlacement, PanelsAboveABarAtTheBottom)
{
    const Rect bar = makeRect(420, 0, 600, 60);
    auto frames = sampleFrames();
    const auto f = subWindowsButtom(bar, frames);
    // Starts at the middle of the bar, 420 + 600 / 2 = 720, and rests on its top edge at 60.
    EXPECT_EQ(f.settingTopPanel, makeRect(720, 60, 300, 80));
    // Offset 120 from the bar's left edge; the shape panel below uses 80.
    EXPECT_EQ(f.widthPanel, makeRect(540, 60, 180, 50));
    EXPECT_EQ(f.colorPanel, makeRect(0, 560, 220, 260));
    EXPECT_EQ(f.shapePanel, makeRect(500, 60, 250, 50));
    EXPECT_EQ(f.settingPanel, frames.settingPanel);
}

TEST(PanelPlacement, ColourPanelOpensBesideTheBarInUse)
{
    auto f = sampleFrames();
    f.settingPanel.origin = {1170, 300};
    f.settingTopPanel.origin = {720, 60};
    f.widthPanel.origin = {540, 600};
    const Rect rightBar = makeRect(1380, 250, 60, 400);
    const Rect leftBar = makeRect(0, 250, 60, 400);
    const Rect lowBar = makeRect(420, 0, 600, 60);
    const Rect highBar = makeRect(420, 500, 600, 60);
    // Left of the settings panel with a gap of 10: 1170 - 10 - 220 = 940.
    EXPECT_EQ(colorPanelOrigin(f, mainScreen, rightBar, lowBar, false), (Point{940, 300}));
    // With the bar at the left it opens on the other side: 1170 + 200 + 10 = 1380.
    EXPECT_EQ(colorPanelOrigin(f, mainScreen, leftBar, lowBar, false), (Point{1380, 300}));
    // The last argument puts the horizontal bars in use, so the other settings panel counts: 720 +
    // 300 + 10 = 1030.
    EXPECT_EQ(colorPanelOrigin(f, mainScreen, rightBar, lowBar, true), (Point{1030, 60}));
    // highBar differs from lowBar only in its y, 500 instead of 0, so a bar lifted off the bottom
    // edge is placed by another rule.
    EXPECT_EQ(colorPanelOrigin(f, mainScreen, rightBar, highBar, true), (Point{560, 350}));

    // On a screen right of the main one, a bar at that screen's left edge counts as left.
    const Rect extended = makeRect(1440, 0, 1024, 768);
    const Rect extendedLeftBar = makeRect(1440, 184, 60, 400);
    // Measured from 0 this bar would count as being at the right and give 940.
    EXPECT_EQ(colorPanelOrigin(f, extended, extendedLeftBar, lowBar, false), (Point{1380, 300}));
}

TEST(PanelPlacement, KeptOnScreenMovesAWindowBackOnlyAsFarAsNeeded)
{
    using quillray::keptOnScreen;
    const Rect screen{{0, 0}, {1440, 900}};
    // The limits are 1440 - 300 = 1140 across and 900 - 200 = 700 up. For the window larger than
    // the screen the top is held, so y is 900 - 1000 = -100 and the surplus hangs below.
    const struct {
        Rect frame;
        Point origin;
    } cases[] = {
        {{{100, 100}, {300, 200}}, {100, 100}},   // on the screen: stays
        {{{1200, 100}, {300, 200}}, {1140, 100}}, // past the right edge
        {{{-40, 100}, {300, 200}}, {0, 100}},     // past the left edge
        {{{100, -30}, {300, 200}}, {100, 0}},     // below the bottom (y up)
        {{{100, 800}, {300, 200}}, {100, 700}},   // above the top
        {{{-10, -10}, {2000, 1000}}, {0, -100}},  // larger: its top left corner on the screen
    };
    for (const auto& c : cases)
        EXPECT_EQ(keptOnScreen(c.frame, screen), c.origin) << c.frame.origin.x << "," << c.frame.origin.y;
}

TEST(PanelPlacement, SideTestsAreRelativeToTheScreen)
{
    const Rect extended = makeRect(1440, 0, 1024, 768);
    EXPECT_TRUE(verticalBarAtLeftEdge(makeRect(0, 250, 60, 400), mainScreen));
    EXPECT_FALSE(verticalBarAwayFromLeftEdge(makeRect(0, 250, 60, 400), mainScreen));
    EXPECT_TRUE(verticalBarAwayFromLeftEdge(makeRect(1380, 250, 60, 400), mainScreen));
    EXPECT_TRUE(verticalBarAtLeftEdge(makeRect(1440, 184, 60, 400), extended));
    EXPECT_FALSE(verticalBarAwayFromLeftEdge(makeRect(1440, 184, 60, 400), extended));
    EXPECT_TRUE(verticalBarAwayFromLeftEdge(makeRect(2404, 184, 60, 400), extended));
    // A window never placed has the zero frame.
    EXPECT_TRUE(verticalBarAtLeftEdge(Rect{}, mainScreen));
    EXPECT_FALSE(horizontalBarAboveBottom(makeRect(420, 0, 600, 60), mainScreen));
    // A single unit off the bottom is enough; the test has no tolerance.
    EXPECT_TRUE(horizontalBarAboveBottom(makeRect(420, 1, 600, 60), mainScreen));
}

TEST(PanelPlacement, RegionNames)
{
    EXPECT_EQ(regionForName("QuillrayVQ3RegionLeft"), Region::Left);
    EXPECT_EQ(regionForName("QuillrayVQ3RegionRight"), Region::Right);
    EXPECT_EQ(regionForName("QuillrayVQ3RegionTop"), Region::Top);
    // The odd spelling is the name that counts. The usual spelling, just below, is unknown and
    // gives Other.
    EXPECT_EQ(regionForName("QuillrayVQ3RegionButtom"), Region::Buttom);
    EXPECT_EQ(regionForName("QuillrayVQ3RegionBottom"), Region::Other);
    EXPECT_EQ(regionForName(""), Region::Other);
}

TEST(PanelPlacement, RegionDebounceAndGate)
{
    platform::testing::VirtualClock clock(10s);
    platform::Services::Override<platform::Clock> useClock(clock);
    // Built after the clock is replaced, since it takes its first date from the clock at
    // construction.
    RegionNotificationDebounce debounce; // launched at 10 s

    clock.advance(200ms);
    EXPECT_FALSE(debounce.accept(true)) << "within 0.3 s of the launch";
    // A refused notification leaves the date alone. Otherwise the next one, 0.1 s later, would be
    // refused too.
    EXPECT_EQ(debounce.lastAccepted(), 10s);

    clock.advance(100ms); // 0.3 s after the launch: not less than 0.3 s
    EXPECT_TRUE(debounce.accept(true));
    EXPECT_EQ(debounce.lastAccepted(), 10300ms);

    clock.advance(250ms);
    EXPECT_FALSE(debounce.accept(true));
    clock.advance(100ms); // 0.35 s after the accepted one
    EXPECT_TRUE(debounce.accept(true));

    // The gate closed: dropped, and the date stays.
    clock.advance(1s);
    EXPECT_FALSE(debounce.accept(false));
    // The last accepted one came at 10.3 + 0.25 + 0.1 = 10.65 s.
    EXPECT_EQ(debounce.lastAccepted(), 10650ms);
    // No time has passed since the refusal, yet it is taken, because the gap is counted from 10.65
    // s.
    EXPECT_TRUE(debounce.accept(true));
    EXPECT_EQ(debounce.lastAccepted(), 11650ms);

    clock.advance(5s);
    // Sets the date to now, so the 5 s of quiet before it no longer count.
    debounce.restart();
    EXPECT_FALSE(debounce.accept(true));
}

} // namespace
} // namespace quillray
