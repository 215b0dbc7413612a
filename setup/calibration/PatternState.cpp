/*
 * Holds the pattern windows and counts the running automatic forms through AutoFormRunning
 * objects. The first one to start and the last one to end request a repaint of the dot pattern, so
 * that its hint appears and goes.
 */
#include "setup/calibration/PatternState.h"

#include "setup/calibration/AutoCalibView.h"
#include "setup/calibration/AutoFormState.h"
#include "setup/calibration/AutoPanel.h"

#include "platform/foundation/MainThread.h"

#include <algorithm>

namespace tessivane::calib {

float patternGrey(int tenths) { return static_cast<float>(std::clamp(tenths, 0, kPatternWhiteFull)) / 10.0f; }

PatternWindows& patternWindows()
{
    static PatternWindows windows;
    return windows;
}

namespace {

void repaintDotPattern()
{
    // The view is looked up when the posted call runs, so one destroyed in the meantime reads as
    // null.
    platform::postToMainThread([] {
        if (AutoCalibView* view = patternWindows().calibrationPatternView)
            view->update();
    });
}

} // namespace

AutoFormRunning::AutoFormRunning()
{
    if (++autoFormsRunning == 1)
        repaintDotPattern();
}

AutoFormRunning::~AutoFormRunning()
{
    // Without a hint on screen there is nothing to remove, so no repaint is needed.
    if (--autoFormsRunning == 0 && patternHintShown.load())
        repaintDotPattern();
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
