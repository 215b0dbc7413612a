#pragma once
// Where the tool bars and their panels go, as plain functions over frames.
//
// The rules are written in screen coordinates with the origin at the bottom left of the main
// screen and y upward: "10 left of the bar", "50 above the bar's bottom". Qt places windows in
// global coordinates with y downward from the top left of the virtual desktop.
// platform::ScreenCoordinates is the one place that converts between the two; everything else
// here stays y up.
//
// Also here: the region notification names, the debounce of those notifications and the
// side tests of their handler.
#include "platform/desktop/ScreenCoordinates.h"
#include "platform/geometry/Geometry.h"

#include <QRect>

#include <chrono>
#include <string_view>

namespace quillray {

// Docking: a vertical bar at the left or right edge of the screen, vertically centred; a
// horizontal bar on the bottom edge, horizontally centred.
platform::Point verticalBarOrigin(const platform::Rect& screen, platform::Size bar, bool left);
platform::Point horizontalBarOrigin(const platform::Rect& screen, platform::Size bar);

// The frames of the panels beside the bars. A missing window has the zero frame.
struct SubWindowFrames {
    platform::Rect settingPanel;
    platform::Rect settingTopPanel;
    platform::Rect colorPanel;
    platform::Rect widthPanel;
    platform::Rect shapePanel;
};

// The panels laid out next to a vertical bar at the right or the left edge (the settings panel
// 10 beside the bar and 50 above its bottom, the colour panel beside the settings panel, the
// width and shape panels stacked above them), or above a horizontal bar at the bottom. Only
// origins change; each rule reads the positions the rules before it have just set. The
// settings panel of the other orientation is left where it is.
SubWindowFrames subWindowsRight(const platform::Rect& verticalBar, SubWindowFrames frames);
SubWindowFrames subWindowsLeft(const platform::Rect& verticalBar, SubWindowFrames frames);
SubWindowFrames subWindowsButtom(const platform::Rect& horizontalBar, SubWindowFrames frames);

// Where the colour panel opens: horizontal bars high on the screen put it under the width
// panel, low ones beside the horizontal settings panel; a vertical bar away from the screen's
// left edge puts it left of the settings panel, one at the left edge right of it.
platform::Point colorPanelOrigin(const SubWindowFrames& frames, const platform::Rect& screen,
                                 const platform::Rect& verticalBar,
                                 const platform::Rect& horizontalBar, bool horizontal);

// The origin that keeps a window of the frame's size fully on the screen, moved as little as
// it can from the frame's own origin; a window larger than the screen keeps its top left
// corner on it.
platform::Point keptOnScreen(const platform::Rect& frame, const platform::Rect& screen);

// The side tests of the region handler, relative to the screen holding the overlay: is the
// vertical bar at its left edge, away from its left edge, is the horizontal bar above its
// bottom.
bool verticalBarAtLeftEdge(const platform::Rect& verticalBar, const platform::Rect& screen);
bool verticalBarAwayFromLeftEdge(const platform::Rect& verticalBar, const platform::Rect& screen);
bool horizontalBarAboveBottom(const platform::Rect& bar, const platform::Rect& screen);

// The region notifications, posted and observed through the distributed notification centre.
inline constexpr const char* regionLeftNotification = "QuillrayVQ3RegionLeft";
inline constexpr const char* regionRightNotification = "QuillrayVQ3RegionRight";
inline constexpr const char* regionTopNotification = "QuillrayVQ3RegionTop";
inline constexpr const char* regionButtomNotification = "QuillrayVQ3RegionButtom";

enum class Region { Left, Right, Top, Buttom, Other };
Region regionForName(std::string_view name);

// Region notifications closer than 0.3 s to the last accepted one are dropped, and so are all
// while the gate is closed (a drag being tracked); a dropped one leaves the last date alone.
// Times are the platform Clock's.
inline constexpr std::chrono::microseconds regionNotificationInterval{300'000};

// Takes the notification arriving at now (lastAccepted becomes now) or drops it.
bool acceptRegionNotification(std::chrono::microseconds& lastAccepted,
                              std::chrono::microseconds now, bool gateOpen);

// The same rule with its own date, read from the platform Clock.
class RegionNotificationDebounce {
public:
    // The last accepted time starts at now.
    RegionNotificationDebounce();

    // Takes the notification (and remembers now) or drops it.
    bool accept(bool gateOpen);
    // Forgets the history: the last accepted time becomes now.
    void restart();
    std::chrono::microseconds lastAccepted() const { return last_; }

private:
    std::chrono::microseconds last_;
};

} // namespace quillray
