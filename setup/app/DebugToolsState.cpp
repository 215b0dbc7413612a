/*
 * Zeroes the stepper counts, the log's arming and the curtain flag.
 */
#include "setup/app/DebugToolsState.h"

namespace tessivane::ui {

void resetDebugToolsState()
{
    registerSteppers = {};
    calibrationLogArmed = 0;
    curtainTestRunning = 0;
}

} // namespace tessivane::ui
