/*
 * Works out where the controls go, as frames keyed by outlet name. The edition's lists give the
 * raw entries, but what an entry's origin counts from differs by control: the panel, a group's
 * picture, or a right or top edge. uiFrames(), calibrationGroupFrames() and aboutFrames() turn
 * these into frames with y up, and fixedFrames() holds those that do not depend on the lists.
 * widgetRect() is the step to Qt's coordinates, with y down, and needs the height of the window
 * the frame lies in.
 */
#include "setup/app/PanelLayout.h"

#include <cmath>

namespace tessivane::panel {

using platform::makeRect;
using platform::Rect;

Rect frameOf(const EditionFrame& e)
{
    return makeRect(float(e.x), float(e.y), float(e.width), float(e.height));
}

// Turns y over and rounds each value to the nearest whole number. In a window 400 high, the frame
// (16, 16, 70, 28) gets the top 400 - 16 - 28 = 356.
QRect widgetRect(const Rect& f, float windowHeight)
{
    const auto whole = [](float v) { return int(std::lround(v)); };
    return QRect(whole(f.origin.x), whole(windowHeight - f.origin.y - f.size.height), whole(f.size.width),
                 whole(f.size.height));
}

namespace {

// Controls the lists have no entry for, placed from their group's picture.
const Rect kAutoTouchArea = makeRect(40, 14, 130, 30);
const Rect kUvcCalibration = makeRect(10, 10, 30, 30);

// Reads the entry's origin as an offset from the anchor's bottom left corner, so the control moves
// with its group's picture; the size is the entry's own.
Rect relativeTo(const Rect& anchor, const Rect& entry)
{
    return makeRect(anchor.origin.x + entry.origin.x, anchor.origin.y + entry.origin.y, entry.size.width,
                    entry.size.height);
}

} // namespace

Frames uiFrames(const EditionConfig& lists, int edition, platform::Size panelSize)
{
    Frames out;
    const auto entry = [&](std::string_view name) { return frameOf(lists.frameAt(name, edition)); };
    // Stores the frame and also returns it, so that a group's picture can be the anchor for the
    // controls placed after it.
    const auto absolute = [&](std::string_view name) { return out[std::string(name)] = entry(name); };
    const auto relative = [&](const Rect& anchor, std::string_view name) {
        out[std::string(name)] = relativeTo(anchor, entry(name));
    };

    absolute("Chelp5");
    const Rect s22 = absolute("S2_2");
    for (const char* name : {"Chelp1", "S2_2_1", "OperationPnambur"})
        relative(s22, name);
    relative(absolute("S4_2"), "S4_2_1");
    for (const char* name : {"Chelp4", "Chelp_A_8", "Chelp8"})
        absolute(name);
    const Rect s32 = absolute("S3_2");
    for (const char* name : {"S3_2_1", "Chelp6"})
        relative(s32, name);
    const Rect s53 = absolute("S5_3");
    for (const char* name : {"S5_3_1", "Chelp2"})
        relative(s53, name);
    // The automatic touch area's button, under the group's heading.
    out["AutoTouchArea"] = relativeTo(s53, kAutoTouchArea);

    // This entry counts from the panel's top right corner. With a panel of 540 x 400 and an entry
    // at (10, 10) sized 20 x 20, the button lands at (510, 370).
    const Rect c = entry("win_close_s_r");
    const Rect right = makeRect(panelSize.width - c.origin.x - c.size.width,
                                panelSize.height - c.origin.y - c.size.height, c.size.width, c.size.height);
    out["win_close_s_r"] = right;
    out["win_close_s_l"] = makeRect(right.origin.x - 40, right.origin.y, right.size.width, right.size.height);
    // Derived from half the close button's right and top edges, not from the panel's size: a
    // button at (510, 370) sized 20 x 20 gives 530 / 2 - 15 = 250 and 390 / 2 - 30 = 165.
    out["progress"] = makeRect((right.origin.x + right.size.width) / 2 - 15,
                               (right.origin.y + right.size.height) / 2 - 30, 32, 32);
    return out;
}

Frames calibrationGroupFrames(const EditionConfig& lists, int edition, bool autoCalibrationOffered)
{
    Frames out;
    const auto entry = [&](std::string_view name) { return frameOf(lists.frameAt(name, edition)); };
    const Rect image = entry("calibration_imag");
    const float X = image.origin.x, Y = image.origin.y, W = image.size.width, H = image.size.height;
    out["calibration_imag"] = image;
    out["S1_3"] = image;

    const Rect step = entry("S1_3_1");
    // Sits 2 in from the picture's left and top edges. With Y 100, H 120 and a step 30 high, y is
    // 188 and the upper edge 218, under the picture's 220.
    out["S1_3_1"] = makeRect(X + 2, Y + H - step.size.height - 2, step.size.width, step.size.height);
    const Rect title = entry("Chelp3");
    out["Chelp3"] = makeRect(X + title.origin.x + 46, Y + title.origin.y + 20, title.size.width + 100,
                             title.size.height);
    const Rect choice = entry("CalibrationPnambur");
    // The entry's y places the upper edge relative to the picture's middle. With Y 100, H 120, an
    // entry y of 5 and a height of 40, y is 100 + 60 + 5 - 40 = 125 and the upper edge 165.
    out["CalibrationPnambur"] = makeRect(X + choice.origin.x, Y + H / 2 + choice.origin.y - choice.size.height,
                                         choice.size.width, choice.size.height);
    // The camera-assisted calibration's button at the picture's bottom left.
    out["UVCCalibration"] = relativeTo(image, kUvcCalibration);
    if (autoCalibrationOffered) {
        // The entry's x is the gap between the button's right edge and the picture's; y still
        // counts from the picture's bottom.
        const auto fromRight = [&](const Rect& e) {
            return makeRect(X + W - e.origin.x - e.size.width, Y + e.origin.y, e.size.width, e.size.height);
        };
        out["StartCalibration"] = fromRight(entry("StartCalibration"));
        // The list's name for this entry differs from the control's name, so the two strings must
        // not be made alike.
        out["Start2Calibration"] = fromRight(entry("StartCalibration2"));
    } else {
        // Here the button covers the whole picture, and the result holds no frame for
        // StartCalibration.
        out["Start2Calibration"] = image;
    }
    return out;
}

Frames aboutFrames(const EditionConfig& lists, std::string_view letter, float panelHeight)
{
    Frames out;
    const Rect logoEntry = frameOf(lists.skinFrame("AboutLogo", letter));
    // The logo's entry counts y from the panel's top, so it is turned over to y up.
    const Rect logo = makeRect(logoEntry.origin.x, panelHeight - logoEntry.origin.y - logoEntry.size.height,
                               logoEntry.size.width, logoEntry.size.height);
    const Rect name = frameOf(lists.skinFrame("AboutName", letter));
    out["AboutLogo"] = logo;
    // The name's x is the gap after the logo's right edge, and a positive y lowers it below the
    // logo's bottom: a logo at x 20, 60 wide, and a name x of 8 give 88.
    out["Glintmesh"] = makeRect(logo.origin.x + logo.size.width + name.origin.x, logo.origin.y - name.origin.y,
                                name.size.width, name.size.height);
    return out;
}

// Entries past kLanguageButtons are left out, and slots from count upwards keep their default
// rectangle.
std::array<Rect, kLanguageButtons> languageButtonFrames(const platform::PropertyList& klanguage, std::size_t count)
{
    std::array<Rect, kLanguageButtons> out{};
    for (std::size_t j = 0; j < std::min(count, kLanguageButtons); ++j) {
        const platform::PropertyList& e = klanguage.at(j);
        // The height's key must keep this spelling to match the lists.
        out[j] = makeRect(float(e.real("x")), float(e.real("y")), float(e.real("width")), float(e.real("Heigth")));
    }
    return out;
}

// The list is built at the first call and kept until the program ends, so the reference stays
// valid.
const std::vector<FixedFrame>& fixedFrames()
{
    // The settings panel (540 x 400 in the shipped lists): the display buttons and the input
    // buttons along its bottom edge (the first input button shows its picture beside its
    // title), then the buttons that restore the defaults and show the installer's notice; the
    // second sensitivity caption under the slider.
    // The small window (80 x 200): its restore button on top, the slider and the caption's
    // button below. The About window (380 x 220): the picture at the top left, the labels and
    // values beside it, OK at the bottom. The preview panel (660 x 420): the exposure step and its two
    // buttons along the bottom edge, under the picture.
    static const std::vector<FixedFrame> frames{
        {"LightPanel", "HDMI1_SW", makeRect(16, 16, 70, 28)},
        {"LightPanel", "HDMI2_SW", makeRect(88, 16, 50, 28)},
        {"LightPanel", "VGA1_SW", makeRect(140, 16, 42, 28)},
        {"LightPanel", "VGA2_SW", makeRect(184, 16, 42, 28)},
        {"LightPanel", "HDMI3_SW", makeRect(228, 16, 50, 28)},
        {"LightPanel", "mainScreen_s", makeRect(282, 16, 60, 28)},
        {"LightPanel", "extendedScreen_s", makeRect(346, 16, 60, 28)},
        {"LightPanel", "Chelp4_1", makeRect(318, 146, 170, 24)},
        {"LightPanel", "RestoreDefaults", makeRect(444, 14, 32, 32)},
        {"LightPanel", "InstallerNotice", makeRect(484, 14, 32, 32)},
        {"minUI", "openMaxUI", makeRect(8, 160, 64, 32)},
        {"minUI", "Chelp_A_8_1", makeRect(28, 48, 24, 104)},
        {"minUI", "Chelp8_1", makeRect(20, 8, 40, 32)},
        {"AboutWindows", "About_popup_warning_1", makeRect(24, 150, 48, 48)},
        {"AboutWindows", "About1TextField", makeRect(96, 174, 220, 20)},
        {"AboutWindows", "About7TextField", makeRect(126, 150, 200, 20)},
        {"AboutWindows", "About2TextField", makeRect(96, 118, 200, 20)},
        {"AboutWindows", "About8TextField", makeRect(126, 94, 200, 20)},
        {"AboutWindows", "About3TextField", makeRect(96, 64, 250, 20)},
        {"AboutWindows", "About5TextField", makeRect(24, 40, 90, 20)},
        {"AboutWindows", "About6TextField", makeRect(120, 40, 90, 20)},
        {"AboutWindows", "AboutInExit", makeRect(154, 8, 72, 30)},
        {"PreviewPanel", "dark32", makeRect(260, 8, 36, 28)},
        {"PreviewPanel", "Photo2Exposure", makeRect(300, 8, 60, 28)},
        {"PreviewPanel", "light32", makeRect(364, 8, 36, 28)},
    };
    return frames;
}

std::optional<Rect> fixedFrame(std::string_view window, std::string_view control)
{
    // Both names have to match; a control without an entry gives nullopt, which differs from an
    // empty frame.
    for (const FixedFrame& f : fixedFrames())
        if (f.window == window && f.control == control)
            return f.frame;
    return std::nullopt;
}

} // namespace tessivane::panel
