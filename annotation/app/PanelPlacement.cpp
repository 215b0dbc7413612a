/*
 * Computes window positions and makes the decisions around moving the bars, without touching a
 * window: frames go in, and origins, side tests or a Region come out. The layout functions take
 * the frames by value, overwrite origins one after another and return the copy, so later rules
 * build on earlier ones. colorPanelOrigin() expects frames already laid out that way. The only
 * state kept is the time in RegionNotificationDebounce, whose accept() passes it to the free
 * function with the same rule.
 */
#include "annotation/app/PanelPlacement.h"

#include <algorithm>

#include "platform/foundation/Clock.h"

#include <cmath>

namespace quillray {

using platform::Point;
using platform::Rect;
using platform::Size;

// On a 1920 by 1080 screen at (0, 0), a 60 by 500 bar goes to x = 1920 - 60 = 1860 at the right
// edge and x = 0 at the left, with y = (1080 - 500) / 2 = 290 in both cases.
Point verticalBarOrigin(const Rect& screen, Size bar, bool left)
{
    const float x = left ? screen.origin.x : screen.origin.x + screen.size.width - bar.width;
    return Point{x, screen.origin.y + (screen.size.height - bar.height) * 0.5f};
}

Point horizontalBarOrigin(const Rect& screen, Size bar)
{
    return Point{screen.origin.x + (screen.size.width - bar.width) * 0.5f, screen.origin.y};
}

SubWindowFrames subWindowsRight(const Rect& bar, SubWindowFrames f)
{
    // For a bar at (1860, 290) and a settings panel 200 wide this gives (1650, 340). A colour
    // panel 250 wide then lands at x = 1650 - 250 - 10 = 1390, so the settings origin must be set
    // first.
    f.settingPanel.origin = {bar.origin.x - f.settingPanel.size.width - 10, bar.origin.y + 50};
    f.colorPanel.origin = {f.settingPanel.origin.x - f.colorPanel.size.width - 10,
                           bar.origin.y + 50};
    f.widthPanel.origin = {bar.origin.x - f.widthPanel.size.width - 10,
                           f.colorPanel.origin.y + f.colorPanel.size.height + 10};
    // The shape panel lines up with the width panel's left edge.
    f.shapePanel.origin = {bar.origin.x - f.widthPanel.size.width - 10,
                           f.widthPanel.origin.y + f.widthPanel.size.height + 10};
    return f;
}

SubWindowFrames subWindowsLeft(const Rect& bar, SubWindowFrames f)
{
    const float beside = bar.origin.x + bar.size.width + 10;
    f.settingPanel.origin = {beside, bar.origin.y + 50};
    f.colorPanel.origin = {f.settingPanel.origin.x + f.settingPanel.size.width + 10,
                           bar.origin.y + 50};
    f.widthPanel.origin = {beside, f.colorPanel.origin.y + f.colorPanel.size.height + 10};
    f.shapePanel.origin = {beside, f.widthPanel.origin.y + f.widthPanel.size.height + 10};
    return f;
}

SubWindowFrames subWindowsButtom(const Rect& bar, SubWindowFrames f)
{
    const float top = bar.origin.y + bar.size.height;
    f.settingTopPanel.origin = {bar.origin.x + bar.size.width * 0.5f, top};
    f.widthPanel.origin = {bar.origin.x + 120, top};
    // Re-placed whenever the colour panel is opened (colorPanelOrigin).
    f.colorPanel.origin = {0, bar.size.height + 10 * f.widthPanel.size.height};
    f.shapePanel.origin = {bar.origin.x + 80, top};
    return f;
}

Point colorPanelOrigin(const SubWindowFrames& f, const Rect& screen, const Rect& verticalBar,
                       const Rect& horizontalBar, bool horizontal)
{
    if (horizontal) {
        // With y upward, a larger origin means a higher bar: on a 1080 high screen at y = 0, a bar
        // above 540 counts as high. A width panel 60 high then puts the colour panel's origin 300
        // below its own.
        if (horizontalBar.origin.y > screen.origin.y + screen.size.height * 0.5f)
            return {f.widthPanel.origin.x + 20, f.widthPanel.origin.y - 5 * f.widthPanel.size.height};
        return {f.settingTopPanel.origin.x + f.settingTopPanel.size.width + 10,
                f.settingTopPanel.origin.y};
    }
    if (verticalBarAwayFromLeftEdge(verticalBar, screen))
        return {f.settingPanel.origin.x - f.colorPanel.size.width - 10, f.settingPanel.origin.y};
    return {f.settingPanel.origin.x + f.settingPanel.size.width + 10, f.settingPanel.origin.y};
}

Point keptOnScreen(const Rect& frame, const Rect& screen)
{
    Point origin = frame.origin;
    const float right = screen.origin.x + screen.size.width;
    const float top = screen.origin.y + screen.size.height;
    // Right and bottom edges first, so that the left and top edges win for a large window.
    origin.x = std::min(origin.x, right - frame.size.width);
    origin.x = std::max(origin.x, screen.origin.x);
    // Here the top edge is applied last and wins: a 1200 high frame at y = 0 on a 1080 high screen
    // gets y = 1080 - 1200 = -120, so its top lies exactly at 1080.
    origin.y = std::max(origin.y, screen.origin.y);
    origin.y = std::min(origin.y, top - frame.size.height);
    return origin;
}

bool verticalBarAtLeftEdge(const Rect& verticalBar, const Rect& screen)
{
    // The comparison is exact, so a bar even a fraction off the edge does not count. A bar further
    // left than the screen is neither at the edge nor away from it.
    return verticalBar.origin.x == screen.origin.x;
}

bool verticalBarAwayFromLeftEdge(const Rect& verticalBar, const Rect& screen)
{
    return verticalBar.origin.x > screen.origin.x;
}

bool horizontalBarAboveBottom(const Rect& bar, const Rect& screen)
{
    return bar.origin.y > screen.origin.y;
}

Region regionForName(std::string_view name)
{
    if (name == regionLeftNotification)
        return Region::Left;
    if (name == regionRightNotification)
        return Region::Right;
    if (name == regionTopNotification)
        return Region::Top;
    if (name == regionButtomNotification)
        return Region::Buttom;
    return Region::Other;
}

// Starting at the present time means that notifications in the first 0.3 s after construction are
// dropped; restart() has the same effect.
RegionNotificationDebounce::RegionNotificationDebounce() : last_(platform::steadyNow()) {}

bool acceptRegionNotification(std::chrono::microseconds& lastAccepted,
                              std::chrono::microseconds now, bool gateOpen)
{
    // A gap of exactly 0.3 s passes. After one accepted at 1.0 s, one at 1.2 s is dropped and one
    // at 1.3 s is taken, because the dropped one did not move the time.
    if (now - lastAccepted < regionNotificationInterval || !gateOpen)
        return false;
    lastAccepted = now;
    return true;
}

bool RegionNotificationDebounce::accept(bool gateOpen)
{
    return acceptRegionNotification(last_, platform::steadyNow(), gateOpen);
}

void RegionNotificationDebounce::restart()
{
    last_ = platform::steadyNow();
}

} // namespace quillray
