#include "setup/calibration/PatternState.h"

#include "setup/calibration/AutoPanel.h"

#include <algorithm>

namespace tessivane::calib {

float patternGrey(int tenths) { return static_cast<float>(std::clamp(tenths, 0, kPatternWhiteFull)) / 10.0f; }

PatternWindows& patternWindows()
{
    static PatternWindows windows;
    return windows;
}

void resetPatternState()
{
    patternFillFlag = 0;
    patternWhiteLevel = kPatternWhiteFull;
    PatternWindows& w = patternWindows();
    delete w.patternPanel.data();
    w = PatternWindows{};
}

} // namespace tessivane::calib
