#include "setup/calibration/AnalysisState.h"

namespace tessivane::calib {

platform::Guarded<AnalysisTables>& analysisTables()
{
    static platform::Guarded<AnalysisTables> tables;
    return tables;
}

AnalysisTables analysisSnapshot() { return analysisTables().snapshot(); }

void resetAnalysisState() { analysisTables().set(AnalysisTables{}); }

} // namespace tessivane::calib
