#pragma once
// The dot steps of the automatic calibration: the frame series, the saturation and mounting
// measurements, the dot mask and the assignment of the dots to the nine grid slots.
//
// Pure functions over frames (setup/calibration/PatternAnalysis.h for FrameView and the
// window convention: columns x - 5 to x + 4, rows y - 5 to y + 4). The calibration forms
// (EventGeneratorVQ3AutoCalibration.cpp) read their parameters and keep the results.
#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/PatternAnalysis.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tessivane::calib {

using GreyBytes = std::vector<std::uint8_t>;
// Asked before each row of the long loops: false ends them (an empty one never does).
using Running = std::function<bool()>;

// Folds a frame into a series buffer: the first frame of a series is copied, each later one
// gives trunc((buffer + frame) / 2). A frame of another size is skipped (false).
bool foldFrame(GreyBytes& buffer, const FrameView& frame, bool first);

// The saturation window of the white-level and gain loops: rows h to H - 21 when mounting is
// 3, else rows 20 to h - 1 (h = trunc(H / 2)), only rows below 470; columns trunc(W / 4) to
// trunc(3 W / 4) - 1. Counts the pixels above `above` (or equal to 255 when `equal255`).
int saturatedCount(const FrameView& frame, int mountingMode, int above, bool equal255 = false);

// The mounting test's sums of (bright - dark) over the central columns: the upper half
// (rows 20 to h - 1) and the lower half (rows h to H - 21).
struct HalfSums {
    long long top = 0;
    long long bottom = 0;
};
HalfSums mountingBandSums(const FrameView& dark, const FrameView& bright);

// ---- Dot mask ----------------------------------------------------------------------------

inline constexpr std::uint8_t kDotPixel = 250;

struct DotMaskParameters {
    // Newer models: a pixel passes when dot - dark >= 100 / q, q = 1.5 near the centre
    // (distance / 80 <= 1.5) and distance / nte1 further out; the mask pixel is set when more
    // than 50 x vuen1 of its window pass.
    // Older models (fixedThreshold > 0): dot - dark >= fixedThreshold, more than minCount.
    double nte1 = 0;
    double vuen1 = 0;
    int fixedThreshold = 0;
    double minCount = 0;
    int mountingMode = 0;
};
// Newer models' parameters: "AutoForm_9.plist".
DotMaskParameters newerDotMask(double nte1, double vuen1, int mountingMode);
// Older models': 60 (40 when the product id is above 1279), more than 30 with a short-focal
// projector, else more than 33.3.
DotMaskParameters olderDotMask(int productId, bool shortFocal, int mountingMode);

// The dot mask over the band of the outline (rows trunc(O1.y) to trunc(O7.y) - 1, columns
// between the slanted left and right edges, held within the image): 250 on dot pixels inside
// the region map (at least 127) and away from the frame's 5-pixel border, else 0. `running`
// is asked before each row; a false answer leaves the rest 0.
GreyBytes dotMask(const FrameView& dot, const FrameView& dark, const std::vector<std::uint8_t>& regionMap,
                  const PatternOutline& o, const DotMaskParameters& p, const Running& running = {});

// ---- Slot assignment ---------------------------------------------------------------------

struct SlotRules {
    int reach = 25;          // the neighbourhood: columns and rows x - reach .. x + reach - 1
    double tolerance = 0;    // column tolerance of the dots below a known one (strict)
    int gap = 25;            // a dot below another starts at least this far down (rules 1-2)
    double below = 31.25;    // ... or below the bottom of the one above (rules 4-5)
    double leftLimit = 0;    // x < leftLimit: slot 0; leftLimit < x < rightLimit: 1; x > rightLimit: 2
    double rightLimit = 0;
    int widen = 25;          // a hit within this of the current slot's first hit widens it
    double span = 37.5;      // the right and bottom hits stay within this of the left and top
};
// Newer models: tolerance trunc(pTurn1), limits W / 6 x ton1 and W / 6 x ton2.
SlotRules newerSlotRules(int width, double pTurn1, double ton1, double ton2);
// Older models: reach 50, tolerance 150, limits W / 2 - 120 and W / 2 + 150.
SlotRules olderSlotRules(int width);

struct DotSlots {
    std::array<CameraPx, 9> first{};    // P: the first hit
    std::array<bool, 9> found{};        // F
    std::array<CameraPx, 9> top{}, left{}, right{}, bottom{};
    DotSlots();
    // ((L.x + R.x) / 2, (T.y + B.y) / 2); (5000, 5000) for a slot never widened.
    std::array<CameraPx, 9> centres() const;
    int width(int k) const { return static_cast<int>(right[static_cast<std::size_t>(k)].x - left[static_cast<std::size_t>(k)].x); }
    // Found and widened (a centre inside the image).
    bool complete(int k) const;
    int completeCount() const;
};

// Assigns the dot pixels of rows y0 to y1 - 1 to the nine slots, row by row in the camera
// image (0 1 2 / 3 4 5 / 6 7 8). `running` is asked before each row.
DotSlots assignSlots(const std::vector<std::uint8_t>& mask, int width, int height, int y0, int y1, const SlotRules& rules,
                     const Running& running = {});

// ---- Results -----------------------------------------------------------------------------

// The debug picture's marks: around each centre that has a place (neither coordinate 0 nor
// 5000), the dot pixels (at least 200) of the 5 x 5 square become 170.
inline constexpr std::uint8_t kCentreMark = 170;
void markDotCentres(GreyBytes& mask, int width, int height, const std::array<CameraPx, 9>& centres);

// The newer models' outline check: the outline at least 50 camera pixels wide and high in
// every row and column of its points.
bool outlineIsWideEnough(const PatternOutline& o);

// Grid slot and record slot of target i of the automatic targets.
inline constexpr std::array<int, 9> kGridSlotOfTarget{0, 3, 6, 7, 4, 1, 2, 5, 8};
inline constexpr std::array<int, 9> kRecordSlotOfTarget{0, 4, 2, 7, 6, 5, 1, 8, 3};

// The calibration record slots from the nine camera points (x 16, truncated) and the
// automatic targets; `last` gets the last device point.
std::array<CalibrationRecordSlot, 9> recordFromCentres(const std::array<CameraPx, 9>& points,
                                                        const std::array<PercentPoint, kMaxTargets>& targets,
                                                        CameraPx* last = nullptr);

// The older models' dot size factor f = 1 + (1.705882 - q) / 2, q = the centre dot's width
// over the narrower of two corner dots (6 and 8 when mounting is 3, else 0 and 2); f = 1 when
// that width is 0 or less.
double olderCorrectionFactor(const DotSlots& dotSlots, int mountingMode);
// The corrected points: centre k + (dx_k f, dy_k f) of the mounting's table, the x part only
// when `withX`.
std::array<CameraPx, 9> olderCorrectedPoints(const std::array<CameraPx, 9>& centres, int mountingMode, double f,
                                             bool withX);

} // namespace tessivane::calib
