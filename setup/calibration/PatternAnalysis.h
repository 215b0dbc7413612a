#pragma once
// The analyses of a pair of camera frames behind the automatic calibration: the outline of the
// projected pattern (nine points and a map of the lit region) and the gain table measured
// inside it.
//
// Both compare a frame of the dark screen (D) with a frame of the lit screen (S); lit(x, y) is
// S(x, y) - D(x, y), signed. Pixel (x, y) is byte y x width + x, y downwards. A window at (x, y)
// is the 10 x 10 pixels of columns x - 5 to x + 4 and rows y - 5 to y + 4; its counts take only
// the pixels inside the image.
//
// These are pure functions over frames and parameter structs; the device link reads the
// parameters from "checkImagePoints.plist", calls them and keeps the results
// (setup/calibration/AnalysisState.h).
#include "setup/device/TouchAreaTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessivane::calib {

// A grey frame the analysis reads: width x height bytes, row-major. It owns nothing.
struct FrameView {
    int width = 0;
    int height = 0;
    const std::uint8_t* bytes = nullptr;

    bool valid() const { return width > 0 && height > 0 && bytes != nullptr; }
    std::size_t pixelCount() const
    {
        return valid() ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
    }
};

// The nine outline points in camera pixels, y down, numbered row by row as the camera sees
// them: 0 top left, 1 top middle, 2 top right, 3 middle left, 4 centre, 5 middle right,
// 6 bottom left, 7 bottom middle, 8 bottom right.
inline constexpr int kOutlinePoints = 9;
using PatternOutline = std::array<CameraPx, kOutlinePoints>;

// What the outline holds before a search: every point "not found".
PatternOutline initialPatternOutline();

struct OutlineParameters {
    double stT0 = 0;       // the top-edge search ends above row trunc(H / 3 - trunc(stT0))
    double st1T0 = 0;      // row of the top threshold's reference pixel (column W / 2 of S)
    double Trunm1T0 = 0;   // divisor of the top threshold
    double st2T0 = 0;      // row of the bottom threshold's reference pixel
    double st3T0 = 0;      // divisor of the bottom threshold
    double nteT0 = 0;      // factor of the left-edge threshold
    double sd1T0 = 0;      // factor of the right-edge threshold
    int mountingMode = 0;  // 3 searches the corners from the top row down, others from the bottom up
    // Models with product id 1280 or above: the offsets Am0..Am7 are subtracted from
    // O0, O1, O2, O5, O8, O7, O6, O3 in this order.
    bool subtractOffsets = false;
    std::array<CameraPx, 8> offsets{};
};

struct OutlineResult {
    PatternOutline outline = initialPatternOutline();
    // 250 for a saturated pixel inside the outline, 127 for another inside, 0 outside
    // (width x height bytes).
    std::vector<std::uint8_t> regionMap;
    // 250 or 127 on the pixels the side scans accepted, else 0 (width x height bytes).
    std::vector<std::uint8_t> edgeMap;
};

// The outline of the lit pattern. Frames of different sizes, or invalid ones, give the initial
// outline and empty maps.
OutlineResult findPatternOutline(const FrameView& dark, const FrameView& bright, const OutlineParameters& p);

// ---- Gain table --------------------------------------------------------------------------

inline constexpr std::size_t kAutoGainTableBytes = 32768;
inline constexpr int kGainTableColumns = 128;   // entries per table row

struct GainParameters {
    double rtenvalueT1 = 0;    // cell width in pixels (truncated); cells are 8 rows high
    CameraPx divisorT1;        // distance scaling of the gain term (x, y)
    CameraPx MultiplyByT1;
    double nsAdjvalueT1 = 0;   // factor of the gain term
    double TvalueT1 = 0;       // base gain
    // Models with product id above 1279: each band of cells starts 49 entries after the last
    // cell of the band before (a new table row of 128 for 80 cells of 8 pixels).
    bool bandsOnNewRows = false;
};

struct GainMeasurement {
    std::vector<std::uint8_t> table = std::vector<std::uint8_t>(kAutoGainTableBytes, 0);
    // Some cell had pattern pixels: the table holds a measurement, not only zeros.
    bool measured = false;
};

// The gain table measured inside the region map of the outline call before it (a map of
// another size than the frames counts as empty). A cell holds the integer mean of
// clamp(trunc(TvalueT1 + v - lit), 15, 255) over its region pixels, or 0 without any.
GainMeasurement measureGainTable(const FrameView& dark, const FrameView& bright, const PatternOutline& outline,
                                 const std::vector<std::uint8_t>& regionMap, const GainParameters& p);

// ---- Helpers shared with the callers -------------------------------------------------------

// trunc(v) as an int: a value that is no number gives 0, one beyond the range of int its end.
int truncatedOrZero(double v);

} // namespace tessivane::calib
