#pragma once
// Program-wide state of the automatic forms' patterns: the full-screen pattern panel with its
// two views, and the fill flag and white level the views paint with.
//
// The automatic calibrations set the flag and the level on their worker threads; the views read
// them when they paint, on the main thread (setup/calibration/PatternModel.h). The windows are
// reached on the main thread only.
//
// The white level is kept in whole tenths (10 is white, 0 black) and painted as level / 10, so
// that lowering it step by step by one tenth ends exactly where it should: 1.0 minus 0.1 seven
// times is 0.30000000000000016 in doubles, but 10 - 7 is 3.
#include <QPointer>

#include <atomic>

namespace tessivane {
class AutoPanel;
class AutoCalibView;
class AutoMaskView;
} // namespace tessivane

namespace tessivane::calib {

// 1: the pattern views fill their whole area with white before drawing.
inline std::atomic<int> patternFillFlag{0};
// The grey of every white area of the patterns, in tenths.
inline std::atomic<int> patternWhiteLevel{10};
inline constexpr int kPatternWhiteFull = 10;

// The white level as a grey value, 0 to 1 (levels outside 0..10 are held to it).
float patternGrey(int tenths);

struct PatternWindows {
    // Kept after it is ordered out; replaced by a new one at the next dot pattern.
    QPointer<AutoPanel> patternPanel;
    QPointer<AutoCalibView> calibrationPatternView;
    QPointer<AutoMaskView> touchAreaPatternView;
};
// Main thread only.
PatternWindows& patternWindows();

// The flag and the level back to their start values; the panel, when there is one, goes
// (main thread).
void resetPatternState();

} // namespace tessivane::calib
