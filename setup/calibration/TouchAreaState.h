#pragma once
// The touch area: the eight touch-area points, the device mask table's point cells and the
// scale that converts between them.
//
// The points live in one of three coordinate spaces, depending on who produced them: the
// editor's (y upwards from the bottom edge), the older models' automatic touch area (editor
// units, y downwards) and the newer models' automatic touch area (camera pixels, y down).
// The mask table holds sixteenths of a camera pixel, y down. Each space is its own type, so
// a conversion cannot be handed points of another space.
//
// Points are numbered clockwise from the top-left corner: P1 top-left, P2 top middle, P3
// top-right, P4 right middle, P5 bottom-right, P6 bottom middle, P7 bottom-left, P8 left
// middle. A four-point model uses the corners P1, P3, P5, P7.
#include <array>
#include <cstdint>
#include <mutex>
#include <variant>

namespace tessivane::calib {

// Editor units, y upwards from the bottom edge of the editing space.
struct EditorPtUp {
    double x = 0;
    double y = 0;
    bool operator==(const EditorPtUp&) const = default;
};
// Editor units, y downwards from the top edge.
struct EditorPtDown {
    double x = 0;
    double y = 0;
    bool operator==(const EditorPtDown&) const = default;
};
// Camera pixels, y down.
struct CameraPx {
    double x = 0;
    double y = 0;
    bool operator==(const CameraPx&) const = default;
};
// Sixteenths of a camera pixel, y down, as the device mask table keeps them.
struct MaskUnits {
    double x = 0;
    double y = 0;
    bool operator==(const MaskUnits&) const = default;
};

inline constexpr int kTouchAreaPointCount = 8;
inline constexpr int kMaskCells = 60;
template <class Space>
using PointSet = std::array<Space, kTouchAreaPointCount>;
using MaskCells = std::array<std::uint8_t, kMaskCells>;

// The touch-area point set, in the space of its last producer.
using TouchAreaPoints = std::variant<PointSet<EditorPtUp>, PointSet<EditorPtDown>, PointSet<CameraPx>>;

// The scale every conversion uses. The editing space is 960 x 540 reference units scaled by
// (rx, ry); the whole camera image maps onto it.
struct MaskScale {
    double ax = 0, ay = 0;          // sensor / reference size x 16: mask units per reference unit
    float rx = 1, ry = 1;           // editing-space scale, in single precision
    double invRx = 1, invRy = 1;    // 960 / (960 rx), 540 / (540 ry)
    double offsetX = 8, offsetY = 0;
    double editorWidth() const { return 960.0 * rx; }
    double editorHeight() const { return 540.0 * ry; }
    // The y offset the flips add (offsetY x ry, that is 0).
    double flipOffset() const { return offsetY * ry; }
};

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
};

std::mutex& touchAreaMutex();
TouchAreaTables& touchAreaTablesUnlocked();   // only with touchAreaMutex() held
TouchAreaTables touchAreaSnapshot();
void setTouchAreaPoints(TouchAreaPoints points);
void resetTouchAreaState();

} // namespace tessivane::calib
