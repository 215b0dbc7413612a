#pragma once
// Where the settings panel's controls go, as plain functions over the edition lists.
//
// Every frame here is in its window's own coordinates with the origin at the bottom left and y
// growing upwards, as "PanelLayout.plist" stores them; widgetRect() turns one into a Qt
// rectangle (origin at the top left) at the widget boundary.
//
// Most controls take their frames from "PanelLayout.plist" for the edition. The controls the
// list has no entry for take theirs from fixedFrames(): the display and input buttons, the
// second sensitivity caption and the small window's controls.
#include "setup/device/EditionConfig.h"

#include "platform/foundation/PropertyList.h"
#include "platform/geometry/Geometry.h"

#include <QRect>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessivane::panel {

using Frames = std::map<std::string, platform::Rect, std::less<>>;

// A list entry as a frame.
platform::Rect frameOf(const EditionFrame& entry);
// A frame (y up) as a Qt rectangle in a window of that height (y down).
QRect widgetRect(const platform::Rect& frame, float windowHeight);

// The panel's steps (with the automatic touch area's button under the touch-area heading),
// close buttons and busy indicator for a panel of that size: absolute
// controls take their entries, relative ones their anchor's origin plus their entry's origin,
// with the entry's size; the right close button is measured from the top right corner, the
// left one 40 to its left, the busy indicator 32 x 32 below the middle of the right one's far
// corner.
Frames uiFrames(const EditionConfig& lists, int edition, platform::Size panelSize);

// The calibration group, inside the calibration picture `calibration_imag`: the step picture
// at its top left, the title, the choice, the start buttons and, at the bottom left, the
// camera-assisted calibration's button. Without automatic calibration `Start2Calibration`
// covers the picture. `S1_3`, the group's background picture, takes the picture's frame too.
Frames calibrationGroupFrames(const EditionConfig& lists, int edition, bool autoCalibrationOffered);

// The About logo and, beside it, the product label `Glintmesh`, by the skin letter; the logo's
// entry is measured from the panel's top.
Frames aboutFrames(const EditionConfig& lists, std::string_view letter, float panelHeight);

// The language buttons: the first `count` take the edition's "Klanguage" rectangles ({x, y,
// width, "Heigth"}); the others an empty rectangle.
inline constexpr std::size_t kLanguageButtons = 18;
std::array<platform::Rect, kLanguageButtons> languageButtonFrames(const platform::PropertyList& klanguage,
                                                                   std::size_t count);

// A control without a list entry: the window it is on and its frame there.
struct FixedFrame {
    std::string_view window;
    std::string_view control;
    platform::Rect frame;
};
const std::vector<FixedFrame>& fixedFrames();
// The fixed frame of a control of a window; nothing when it has none.
std::optional<platform::Rect> fixedFrame(std::string_view window, std::string_view control);

} // namespace tessivane::panel
