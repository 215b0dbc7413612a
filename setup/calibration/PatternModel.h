#pragma once
// The automatic forms' patterns as lists of filled and stroked shapes: what the dot-pattern
// view (AutoCalibView) and the touch-area pattern view (AutoMaskView) paint, and what a
// simulated projector renders into camera frames.
//
// The pure part computes the shapes from a set of inputs. The painting part reads the inputs
// from the program's state at the time it is called, computes, and makes the writes a
// painting pass makes (the dot pattern stores its spot corners into `autoTargetSpots`, the
// touch-area pattern may set the touch-area corners and the white level). Views call it in
// their paint event; nothing else is kept between two paintings.
//
// Coordinates are the views' own, in points: origin at the bottom left, y upwards. Grey
// levels are the white level's tenths over 10.
#include "setup/calibration/PatternState.h"
#include "setup/device/CalibrationTables.h"

#include "platform/geometry/Color.h"

#include <array>
#include <vector>

namespace tessivane {
class EventGeneratorVQ3;
}

namespace tessivane::calib {

struct PatternRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const PatternRect&) const = default;
};

struct PatternShape {
    enum class Kind { FillRect, FillOval, StrokePath };
    Kind kind = Kind::FillRect;
    platform::Color colour = platform::Color::black();
    PatternRect rect;                  // FillRect, FillOval
    std::vector<PercentPoint> path;    // StrokePath: a line through the points in order
    double lineWidth = 0;              // StrokePath
    bool operator==(const PatternShape&) const = default;
};

struct PatternInputs {
    int state = 0;                        // the link's pattern state (startPointOpen)
    int fillFlag = 0;                     // patternFillFlag
    int whiteLevel = kPatternWhiteFull;   // patternWhiteLevel, tenths
    int mode = 0;                         // the controller's automatic mode number (MashAutoID)
    int targetCount = 0;                  // calibrationPointCount
    PercentPoint screenSize;              // selectedScreenSize
    PercentPoint spotSize;                // autoTargetSpotSize
    TargetTable targets{};                // autoTargetTable: percent, y from the bottom
    TargetTable spots{};                  // autoTargetSpots
    // Per target, from "AutoCalibView.plist" for the edition and the mounting: the spot's size
    // factor (`CalibrationCDSize`) and its offset (`Irsffall`: x added, y subtracted).
    std::array<double, kMaxTargets> spotFactors{};
    std::array<PercentPoint, kMaxTargets> spotOffsets{};
};

// ---- The dot pattern (AutoCalibView) ------------------------------------------------------
struct CalibrationPattern {
    std::vector<PatternShape> shapes;
    // States 0 to 2 compute the spots of the first `spotCount` targets: their corners (which
    // `autoTargetSpots` takes) and the dot rectangles.
    int spotCount = 0;
    TargetTable spots{};
    std::array<PatternRect, kMaxTargets> dots{};
};
// Black; the field white at the white level when the fill flag is set (not in state 2); state
// 1 the dots as white ovals, state 2 the band (0, 0, w, h / 5). Dots of no area are left out.
CalibrationPattern calibrationPattern(const PatternInputs& in, double width, double height);

// ---- The touch-area pattern (AutoMaskView) -------------------------------------------------
struct TouchAreaPattern {
    std::vector<PatternShape> shapes;
    // The touch-area corners P1, P3, P5, P7 become the view's corners (0, h), (w, h), (w, 0),
    // (0, 0).
    bool cornersToView = false;
    // State 1 puts the white level back to white.
    bool whiteLevelToFull = false;
};
// Black; the field white at the white level in states 0 and 1 with the fill flag; nothing more
// in state 2 or above 4. Then a frame of width 20 k (k = w / 1280), red in states 0 and 1,
// white in 3 and 4; for modes 2 and 3, or 4 and above in state 0, the outline and both
// diagonals at width 10 k; in state 1 white dots at the grid's corner targets.
TouchAreaPattern touchAreaPattern(const PatternInputs& in, double width, double height);

// ---- Painting passes over the program's state ----------------------------------------------
// The inputs as the program holds them now; the controller is asked for the mode only when
// `askMode` is set.
PatternInputs currentPatternInputs(EventGeneratorVQ3& link, bool askMode);
// One painting pass of each view (w x h points), with its writes into the program's state.
// The dot pattern's inputs are read and its spots written under the calibration tables' lock.
std::vector<PatternShape> paintCalibrationPattern(EventGeneratorVQ3& link, double width, double height);
std::vector<PatternShape> paintTouchAreaPattern(EventGeneratorVQ3& link, double width, double height);

} // namespace tessivane::calib
