#pragma once
// Program-wide state of the calibration patterns the pattern panel shows, shared by the
// forms' workers (which set it) and the pattern views (which paint it).
#include <atomic>

namespace tessivane::calib {

// 1: the pattern views fill their whole area with white before drawing.
inline std::atomic<int> patternFillFlag{0};
// The grey level of every white area of the patterns in whole tenths (10 white, 0 black):
// the over-exposure loops step it down by one tenth and stop at the first value of 3 or less.
inline std::atomic<int> patternWhiteLevel{10};

} // namespace tessivane::calib
