#pragma once
// The newer models' extrapolation of the automatic touch area: the nine measured points pushed
// from the centre towards the edge of the projection by per-point factors, relative to how far
// the first calibration target lies from the screen edge.
//
// One shared instance; each call overwrites its two point sets.
#include "setup/calibration/AutoTouchArea.h"
#include "setup/device/CalibrationTables.h"

#include <array>
#include <mutex>

namespace tessivane {

// The factors (kx, ky) of one point.
struct ExtrapolationFactor {
    double kx = 0;
    double ky = 0;
};
using ExtrapolationFactors = std::array<ExtrapolationFactor, 9>;

class NewCalibrator {
public:
    // The shared calibrator, created on the first call under a lock; never freed.
    static NewCalibrator& NewCalibrationEvent();

    // The derived points of `points` (inPixels 1: camera pixels; 0: sixteenths of a pixel,
    // which are divided by 16 in the caller's array first), scaled from a (width, height)
    // image to 640 x 480. The ratio is s = T0.x / (T4.x - T0.x) of the targets; targets that
    // give no ratio (T4.x = T0.x) push nothing. The mounting is not used.
    calib::NinePoints EventCalibrationData(calib::NinePoints& points, double width, double height,
                                           const ExtrapolationFactors& factors, const calib::TargetTable& targets,
                                           int mounting, int inPixels);

    // The derived points and the result of the last call.
    calib::NinePoints setRegionPoint() const;
    calib::NinePoints agvRegionPoint() const;

private:
    NewCalibrator() = default;

    mutable std::mutex mutex_;
    calib::NinePoints setRegionPoint_{};
    calib::NinePoints agvRegionPoint_{};
};

} // namespace tessivane
