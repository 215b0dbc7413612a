#pragma once
// Window levels: where a window sits in the stacking order relative to the others. A window
// of a higher level is always above every window of a lower one; among windows of one level
// the one ordered front last is on top.
#include <string_view>

namespace platform {

enum class WindowLevel : int {
    Normal = 4,       // ordinary application windows
    ScreenSaver = 13, // the drawing overlay, the colour and save panels
    Maximum = 14,     // alerts and open panels shown over the overlay
    Cursor = 19,      // the program's own panels and tool bars
};

// "normal", "screen saver", "maximum", "cursor".
std::string_view windowLevelName(WindowLevel level);

} // namespace platform
