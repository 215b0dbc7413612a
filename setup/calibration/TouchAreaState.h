#pragma once
// The touch area's conversions between the spaces of setup/device/TouchAreaTypes.h, and the
// program-wide touch-area state.
#include "setup/device/TouchAreaTypes.h"

#include "platform/foundation/Guarded.h"

#include <optional>

namespace tessivane::calib {

// rx = ry = 1 for a sensor exactly 540 high; otherwise the selected screen's size over
// 1920 x 1080, each in single precision.
MaskScale maskScale(int sensorWidth, int sensorHeight, double screenWidth, double screenHeight);

// ---- Conversions -------------------------------------------------------------------------
MaskUnits toMask(EditorPtUp p, const MaskScale& s);
MaskUnits toMask(EditorPtDown p, const MaskScale& s);
MaskUnits toMask(CameraPx p);
EditorPtDown editorFromMask(MaskUnits m, const MaskScale& s);
EditorPtUp flipUp(EditorPtDown p, const MaskScale& s);

// Mask point k (1..8) of the table: cells 4(k-1) .. 4(k-1)+3 = x low, x high, y low, y high.
MaskUnits maskPoint(const MaskCells& cells, int k);
// Stores the truncated values; a value that is no number, or out of range, is kept within
// 32 bits first, and the cells take its low 16 bits.
void storeMaskPoint(MaskCells& cells, int k, MaskUnits m);

// ---- Program-wide touch-area state -------------------------------------------------------
struct TouchAreaTables {
    TouchAreaPoints touchAreaPoints{PointSet<EditorPtUp>{}};
    // The last accepted position of each point (the editor restores points from it).
    TouchAreaPoints touchAreaBackup{PointSet<EditorPtUp>{}};
    double maskEditorWidth = 0, maskEditorHeight = 0;
    // Where the editor panel goes: the origin of the controller's touch-area image.
    double maskEditorOriginX = 0, maskEditorOriginY = 0;
    // The points as the mask table was last read into them, and the mask value each came
    // from (none for the copies a four-point table gives P2, P4, P6, P8): a point still where
    // it was read saves as it was read, whatever the conversion's roundings.
    PointSet<EditorPtUp> readPoints{};
    std::array<std::optional<MaskUnits>, kTouchAreaPointCount> readMask{};
};

platform::Guarded<TouchAreaTables>& touchAreaTables();
TouchAreaTables touchAreaSnapshot();
void setTouchAreaPoints(TouchAreaPoints points);
void resetTouchAreaState();

} // namespace tessivane::calib
