/*
 * Builds the guarded spot tables on first use, hands out copies of them, and resets the flags one
 * by one before the tables, not as one step.
 */
#include "setup/calibration/UvcAnalysisState.h"

namespace tessivane::uvc {

platform::Guarded<SpotTables>& spotTables()
{
    static platform::Guarded<SpotTables> tables;
    return tables;
}

SpotTables spotSnapshot() { return spotTables().snapshot(); }

void resetUvcAnalysisState()
{
    uvcTarget = 0;
    analysisTarget = 0;
    analysisDone = 0;
    analysisStop = 0;
    analysisMinValue = 1000;
    spotThreshold = 0;
    frameRateSwitch = 0;
    cameraAssistedRun = 0;
    spotTables().set({});
}

} // namespace tessivane::uvc
