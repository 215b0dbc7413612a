/*
 * Converts touch-area points between editor, camera and mask units, packs mask points into bytes,
 * and keeps the shared touch-area tables behind a guard. Mask units are the common ground: points
 * of each space convert into them, and the way back leads to editor points with y down, which
 * flipUp turns y up.
 */
#include "setup/calibration/TouchAreaState.h"

#include <algorithm>
#include <cmath>

namespace tessivane::calib {

namespace {
constexpr double kReferenceWidth = 960.0;
constexpr double kReferenceHeight = 540.0;

std::uint32_t truncatedBits(double v)
{
    // This test and the clamp must come before the cast, because converting a NaN or an
    // out-of-range double to an integer is undefined.
    if (!std::isfinite(v))
        return 0;
    const double t = std::trunc(std::clamp(v, -2147483648.0, 2147483647.0));
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(t));
}
} // namespace

MaskScale maskScale(int sensorWidth, int sensorHeight, double screenWidth, double screenHeight)
{
    MaskScale s;
    s.ax = sensorWidth / kReferenceWidth * 16.0;
    s.ay = sensorHeight / kReferenceHeight * 16.0;
    if (sensorHeight == 540) {
        s.rx = 1;
        s.ry = 1;
    } else {
        // Divided in single precision: a double quotient rounded to float and then used as a
        // double again (invRx below) loses that rounding under GCC 12 at -O2.
        s.rx = static_cast<float>(screenWidth) / 1920.0f;
        s.ry = static_cast<float>(screenHeight) / 1080.0f;
    }
    // Works out to 1 / rx: a screen 960 wide has rx = 0.5 and invRx = 2.
    s.invRx = kReferenceWidth / (kReferenceWidth * s.rx);
    s.invRy = kReferenceHeight / (kReferenceHeight * s.ry);
    s.offsetX = 8;
    s.offsetY = 0;
    return s;
}

MaskUnits toMask(EditorPtUp p, const MaskScale& s)
{
    return {p.x * s.ax * s.invRx, (s.editorHeight() + s.flipOffset() - p.y) * s.ay * s.invRy};
}

MaskUnits toMask(EditorPtDown p, const MaskScale& s)
{
    return {p.x * s.ax * s.invRx, (p.y + s.flipOffset()) * s.ay * s.invRy};
}

MaskUnits toMask(CameraPx p) { return {p.x * 16.0, p.y * 16.0}; }

// Divides by the factors toMask multiplied by, in reverse order. Followed by flipUp, it gives back
// a point that started with y up, apart from rounding.
EditorPtDown editorFromMask(MaskUnits m, const MaskScale& s) { return {m.x / s.ax / s.invRx, m.y / s.ay / s.invRy}; }

EditorPtUp flipUp(EditorPtDown p, const MaskScale& s) { return {p.x, s.editorHeight() + s.flipOffset() - p.y}; }

MaskUnits maskPoint(const MaskCells& cells, int k)
{
    if (k < 1 || k > kTouchAreaPointCount)
        return {};
    // Each point takes four cells, so k = 3 starts at cell 8.
    const auto at = static_cast<std::size_t>(4 * (k - 1));
    return {double(cells[at] + 256 * cells[at + 1]), double(cells[at + 2] + 256 * cells[at + 3])};
}

void storeMaskPoint(MaskCells& cells, int k, MaskUnits m)
{
    if (k < 1 || k > kTouchAreaPointCount)
        return;
    const auto at = static_cast<std::size_t>(4 * (k - 1));
    // Fractions are dropped: 300.7 becomes 300, stored as 44 and 1, and maskPoint reads 44 + 256 *
    // 1 = 300.
    const std::uint32_t x = truncatedBits(m.x), y = truncatedBits(m.y);
    cells[at] = static_cast<std::uint8_t>(x & 0xFF);
    cells[at + 1] = static_cast<std::uint8_t>((x >> 8) & 0xFF);
    cells[at + 2] = static_cast<std::uint8_t>(y & 0xFF);
    cells[at + 3] = static_cast<std::uint8_t>((y >> 8) & 0xFF);
}

platform::Guarded<TouchAreaTables>& touchAreaTables()
{
    static platform::Guarded<TouchAreaTables> tables;
    return tables;
}

TouchAreaTables touchAreaSnapshot() { return touchAreaTables().snapshot(); }

void setTouchAreaPoints(TouchAreaPoints points)
{
    // Replaces the whole set, including which space it is in; the backup and the points last read
    // stay untouched.
    touchAreaTables().with([&](TouchAreaTables& t) { t.touchAreaPoints = std::move(points); });
}

void resetTouchAreaState() { touchAreaTables().set(TouchAreaTables{}); }

} // namespace tessivane::calib
