#pragma once
// What the message popup shows for each code, as data: the controls made visible, their
// frames, titles and pictures, the texts, and what showing the code does besides.
//
// Frames are in the popup's own coordinates (origin at the bottom left, y up). Every popup
// starts from the reset layout (resetLayout()); a row changes only what it names.
#include "platform/geometry/Geometry.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tessivane::popup {

// A text of the popup: a key of the current string table, or shown as it stands.
struct Text {
    std::string_view key;
    bool asIs = false;
};

struct Button {
    bool shown = false;
    std::optional<platform::Rect> frame;   // the reset frame when none
    Text title;                            // the reset title ("OK", "Cancel") when empty
    std::string_view image;                // the reset picture when empty
    bool startImage = false;               // "ins-popup-ico-start-h" and no title
    double size = 14;                      // of the title
};

// The texts built from the two numbers of the call (and the chosen screen's size).
enum class Format {
    None,
    UnsupportedResolution,   // "<%.0fx%.0f>Unsupported resolution" of a and b
    ResolutionChange,        // "<%.0fx%.0f----->%.0fx%.0f>" of a, b, the screen's width and height
};

// What showing a code does besides filling the popup.
enum Effect : unsigned {
    MinimiseFirst = 1u << 0,        // the settings panel is minimised first (panel mode)
    MinimiseAfter = 1u << 1,        // ... after the popup is filled
    StoreStartModeIdle = 1u << 2,   // "StartMode" 0
    CountProcessing = 1u << 3,      // `processingPopupCount` + 1
    CountResolution = 1u << 4,      // `resolutionPopupCount` + 1
    CancelCamera = 1u << 5,         // the camera and the calibration path are cancelled first
    PhotoModeOffFirst = 1u << 6,    // photo mode off, the preview closed, photo mode off again
    LinkErrorText = 1u << 7,        // text 1 is the device link's current error text
    StopMonitor = 1u << 8,          // `monitorStopFlag` = 1
};

struct Row {
    int first = 0;
    int last = 0;
    int hardwareVariant = -1;   // the row holds only on this hardware variant (-1: any)
    bool text1Shown = false;
    bool text2Shown = false;
    std::optional<platform::Rect> text1Frame;   // the reset frame when none
    std::optional<platform::Rect> text2Frame;
    bool text2Below = false;                    // text 2 at text 1's frame moved 25 down
    Text text1;
    Text text2;
    Format text2Format = Format::None;
    Button ok;
    Button cancel;
    std::string_view icon;   // the warning picture when empty
    unsigned effects = 0;
    bool has(Effect e) const { return (effects & e) != 0; }
};

// The reset layout every popup starts from.
struct ResetLayout {
    platform::Rect ok{{120, 10}, {80, 30}};
    platform::Rect cancel{{240, 10}, {72, 30}};
    platform::Rect icon{{40, 95}, {40, 40}};
    platform::Rect text1{{88, 68}, {350, 65}};
    std::string_view okImage = "btn-ok-n";
    std::string_view cancelImage = "btn-cancel-n";
    std::string_view iconImage = "icon-popup-warning";
    std::string_view okTitle = "OK";
    std::string_view cancelTitle = "Cancel";
    std::string_view startImage = "ins-popup-ico-start-h";
};
inline constexpr ResetLayout resetLayout{};

// Every row, in the order of the codes.
const std::vector<Row>& rows();
// The row for a code on a hardware variant: the empty popup ("any other") when none holds.
// Code 0 closes the popup and has a row without anything shown.
const Row& rowFor(int code, int hardwareVariant);

} // namespace tessivane::popup
