#pragma once
// The touch-area editor's behaviour without its widget: the drawing's figures, the hit test,
// the drag with its margins and freeze, and the keys with the hidden two-key commands.
//
// Points are editor units with y upwards (the touch-area tables' points); the widget converts
// its y-down pixels in one place. The program-wide flags are those of
// setup/calibration/MaskEditorState.h and `link::points.maskDragActive`; the points and their
// backup are the touch-area tables'.
#include "setup/device/TouchAreaTypes.h"

#include <optional>
#include <vector>

namespace tessivane::calib {

struct TouchAreaTables;

// The editor's keys, as the widget recognises them independently of the keyboard layout.
enum class MaskKey { Escape, Return, F2, Digit, Section, O, R, Other };

// What a key asks of the link and the controller, in order.
struct MaskKeyAction {
    enum Kind {
        CloseEditor,     // the link's closeTouchPriview 0, then the controller's offTouchAreaWindows
        Keywork,         // the controller's keywork with `value`
        PointNumber,     // the controller's pnumberVoid with `value`
        ResetSettings,   // SaveActiveSetting 2 and 1, ResetUSBDriver, then the program ends with 0
    };
    Kind kind;
    int value = 0;
    bool operator==(const MaskKeyAction&) const = default;
};

struct MaskBox {
    double x = 0, y = 0, width = 0, height = 0;   // editor units, y up (origin bottom left)
    bool operator==(const MaskBox&) const = default;
};

// One drawing of the editor.
struct MaskDrawing {
    std::vector<EditorPtUp> outline;   // closed: the first point again at the end
    bool outlineRed = false;           // a drag left the area
    std::vector<MaskBox> hitBoxes;
    MaskBox selected;
};

// The facts about the attached device a drawing takes.
struct MaskDevice {
    int productId = 0;
    int pidRangeLimit = 0;
    int hardwareVariant = 0;
    float rx = 1, ry = 1;
};

class MenuMaskModel {
public:
    // Line widths of the drawing.
    static constexpr double kRadius = 5;

    // The drawing; nothing (and no field changes) while the outline is hidden.
    std::optional<MaskDrawing> draw(const MaskDevice& device, const TouchAreaTables& tables);
    // Answers the P-number hit, for the controller's pnumberVoid.
    std::optional<int> mouseDown(EditorPtUp at, TouchAreaTables& tables);
    void mouseDragged(EditorPtUp at, TouchAreaTables& tables);
    void mouseUp(TouchAreaTables& tables);
    std::vector<MaskKeyAction> keyDown(MaskKey key, int digit = 0);

    bool fourPoint() const;
    int currentPoint() const { return mousNumbercont_; }
    double hitWidth() const { return vonW_; }
    double hitHeight() const { return vonH_; }

private:
    bool insideX(double x, const TouchAreaTables& t) const;
    bool insideY(double y, const TouchAreaTables& t) const;

    // 0 until the first drawing with the outline visible: four points, boxes of no size and
    // no current point.
    int pidvalue_ = 0;
    int pidRangeLimit_ = 0;
    int hardwareVariant_ = 0;
    double vonW_ = 0, vonH_ = 0;
    int mousNumbercont_ = 0;
};

} // namespace tessivane::calib
