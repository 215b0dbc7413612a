#pragma once
// Every picture the setup program names, and where it finds them.
//
// Skin pictures come in three looks, one folder each: "icon/Tessivane/<letter>/<name>.png"
// (the edition chooses the letter). Named pictures sit at the resource root. The two status
// dots "NSStatusAvailable" and "NSStatusNone" are drawn by the program. The pictures are made
// by tools/generate_setup_images.py; a test loads every name listed here.
#include <QPixmap>

#include <array>
#include <string>
#include <string_view>

namespace tessivane::images {

// PNG pictures of every skin.
inline constexpr std::array<std::string_view, 19> skin{
    "S1_3_1", "S1_3", "S2_2_1", "S2_2", "S3_2_1", "S3_2", "S4_2_1", "S4_2", "S5_3_1", "S5_3",
    "btn-ok-n", "win-close-s-r", "win-close-s-l", "Source", "About", "disconn", "desktop-bubble-small", "pen",
    "VQPen",
};
// Icon files of every skin (type "ico").
inline constexpr std::array<std::string_view, 1> skinIcons{"Touch"};
inline constexpr std::array<std::string_view, 3> skinLetters{"a", "b", "c"};

// PNG pictures at the resource root.
inline constexpr std::array<std::string_view, 30> named{
    "btn-cancel-n", "btn-ok-n", "icon-popup-warning", "ins-popup-ico-start-h", "ins-ico-done", "extendedScreen",
    "mainScreen", "ico-desktop-exit", "select-bar-popup", "onpop", "offpop", "on1pop", "ins-ico-calibrate-p",
    "ins-ico-calibrate-1", "ins-ico-calibrate-2", "ins-ico-calibrate-3", "ins-ico-calibrate-4",
    "ins-ico-calibrate-1-1", "ins-ico-calibrate-1-2", "ins-ico-calibrate-2-1", "ins-ico-calibrate-2-2",
    "ins-ico-calibrate-3-1", "ins-ico-calibrate-3-2", "ins-ico-calibrate-4-1", "ins-ico-calibrate-4-2",
    "ins-stp-6", "ins-stp-6-1", "ins-ico-camera-calibrate", "ico-restore-defaults", "ico-installer",
};

// Drawn by the program.
inline constexpr std::string_view StatusAvailable = "NSStatusAvailable";
inline constexpr std::string_view StatusNone = "NSStatusNone";

// The bundle's file of a skin picture for the skin letter; "" when there is none.
std::string skinImagePath(std::string_view letter, std::string_view name, std::string_view type = "png");
// The bundle's file of a named picture; "" when there is none.
std::string namedImagePath(std::string_view name, std::string_view type = "png");
// A system picture: the green dot of "NSStatusAvailable" or the empty one of "NSStatusNone"
// (any other name draws the empty one).
QPixmap systemImage(std::string_view name);

} // namespace tessivane::images
