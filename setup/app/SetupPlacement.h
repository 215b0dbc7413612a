#pragma once
// Where the setup program puts its windows, as plain functions over frames in placement
// coordinates (origin at the bottom left of the main screen, y up). The screen frame given is
// the chosen screen's; its origin is added unless a rule says otherwise.
#include "platform/geometry/Geometry.h"

namespace tessivane::placement {

// Centred on the screen with its own size (the settings panel, the laser-curtain window).
platform::Rect centred(const platform::Rect& screen, platform::Size size);
// The language window: 380 wide, panelHeight high, 170 left of the centre and 20 above the
// centred position.
platform::Rect languageWindow(const platform::Rect& screen, float panelHeight);
// The message popup: 460 x 169, 234 left of the centre and 85 below it.
platform::Rect infoWindow(const platform::Rect& screen);
// The About window: the language window's origin with its own size.
platform::Rect aboutWindows(const platform::Rect& languageWindowFrame, platform::Size size);
// The small window: against the right edge, vertically centred; the screen's origin is not
// added (it sits on the main screen's coordinates whatever screen was chosen).
platform::Rect minUI(const platform::Rect& screen, platform::Size size);
// The small window after a display switch: the same place with the screen's origin added.
platform::Rect minUIOnScreen(const platform::Rect& screen, platform::Size size);

// The camera preview opened from the debug window, beside it: the debug window's frame (kept
// where it is, or moved into a corner of the screen when that leaves the preview more room)
// and the preview's, which lies wholly on the screen and off the debug window. The preview is
// the picture, at most at its own size and scaled down with its aspect kept where the room
// beside the debug window is smaller, over a band of controlsHeight, and at least
// minimumWidth wide. scale is 0 when the screen has no room for the preview beside the window.
struct PreviewBesideWindow {
    platform::Rect window;
    platform::Rect preview;
    float scale = 0;
};
PreviewBesideWindow previewBesideWindow(const platform::Rect& screen, const platform::Rect& window,
                                        platform::Size picture, float controlsHeight, float minimumWidth);

} // namespace tessivane::placement
