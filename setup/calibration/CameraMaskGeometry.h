#pragma once
// The camera-side touch mask: from the device's touch area in camera pixels (`cameraMask`
// M1..M8, y down) the geometry the camera tools work with, in image coordinates (y up): the
// outline drawn over the camera picture, nine analysis windows, nine region cells and fifteen
// curtain test points (kept in CameraState.h). Also the inside test of a camera pixel, the
// standard-image scan over the gain-weighted map, and the region brightness factor.
//
// Everything here is a pure function of its inputs except the operations named after the
// controller's, which read and write the program-wide state.
#include "setup/calibration/CameraState.h"

#include <array>
#include <cstdint>

namespace tessivane {

// What the geometry needs of the edition and the device.
struct MaskInput {
    int width = 0;     // the sensor's size
    int height = 0;
    bool newerModel = true;
    int mountingMode = 3;
    std::array<calib::CameraPx, 8> cameraMask{};   // M1..M8, camera pixels, y down
    // The device keeps four corners: M1..M4 top left, top right, bottom right, bottom left,
    // M5..M8 unused (older models and hardware variants 3 to 5).
    bool fourCorners = false;
};

// What the brightness factor needs.
struct BrightnessInput {
    bool newerModel = true;
    int fixedThreshold = 0;   // the device settings block's integer 6
    int curtainTypeCode = 192;
    bool lcdProjector = false;
};

class CameraMaskGeometry {
public:
    // The geometry for the mask; `previous` supplies what an older model in a mounting other
    // than 1 or 3 keeps (everything but O1, O3, O5 and O7; its windows are clamped again).
    static camera::MaskGeometry derive(const MaskInput& input, const camera::MaskGeometry& previous);
    // Derives the geometry from the mask and stores it.
    static camera::MaskGeometry aTmask_valueArrey(const MaskInput& input);

    // Four corners M1..M4 (top left, top right, bottom right, bottom left) laid out as an
    // eight-point mask: the corners at M1, M3, M5, M7, the edge midpoints between them.
    static std::array<calib::CameraPx, 8> cornersAsEightPoints(const std::array<calib::CameraPx, 8>& corners);
    // The mask as eight points, whichever layout the device keeps.
    static std::array<calib::CameraPx, 8> eightPointMask(const MaskInput& input);

    // The eight-point inside test (camera pixels, y down): four quadrants split at M2.x and
    // M4.y, each bounded by the mask's edges, comparisons inclusive. A degenerate mask gives
    // non-finite edges, for which every comparison fails.
    static bool insideEightPoints(const std::array<calib::CameraPx, 8>& mask, double x, double y);
    // 1 when the camera pixel lies inside the mask; always 0 on older models.
    static int maskToallPoint(const MaskInput& input, unsigned x, unsigned y);

    // One pass of the standard-image scan over a gain-weighted map of width x height: the
    // maximum per cell, `count` (standardScanCount) raised by each row of a cell whose maximum
    // reached the threshold, and the position of the values at or above it recorded in
    // `results` while the count is exactly 1000. Rows and columns are clipped to the image.
    // Answers the maxima.
    static std::array<int, 9> standardScanPass(const camera::GreyMap& gainView, int width, int height,
                                               const std::array<camera::RegionCell, 9>& cells, unsigned threshold,
                                               std::atomic<int>& count, std::array<calib::CameraPx, 15>& results);

    // The brightness factor of a region from its spot value (1 for a value of 0 or less).
    static double brightnessFactor(const BrightnessInput& input, int cell, int value);
    // Stores the factor of the cell in `regionFactors`.
    static void BrightnessAdjustment(const BrightnessInput& input, int cell, int value, int ignored = 0);
};

} // namespace tessivane
