#pragma once
// The value types of the touch area: the eight touch-area points, the device mask table's
// point cells and the scale that converts between them. The conversions are the
// calibration's (setup/calibration/TouchAreaState.h).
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

} // namespace tessivane::calib
