/*
 * Holds one program-wide set of analysis results behind a guard, created on first use, for
 * reading, replacing and resetting.
 */
#include "setup/calibration/AnalysisState.h"

namespace tessivane::calib {

platform::Guarded<AnalysisTables>& analysisTables()
{
    static platform::Guarded<AnalysisTables> tables;
    return tables;
}

AnalysisTables analysisSnapshot() { return analysisTables().snapshot(); }

void storeAutoGainTable(const AutoGainTable& table)
{
    analysisTables().with([&](AnalysisTables& t) {
        // The bytes go into a new vector, so snapshots taken earlier keep theirs.
        t.autoGainTable = std::make_shared<const AnalysisBytes>(table.cells);
        t.autoGainTableMeasured = table.measured;
    });
}

void resetAnalysisState() { analysisTables().set(AnalysisTables{}); }

} // namespace tessivane::calib
