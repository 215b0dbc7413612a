#pragma once
// Program-wide results of the camera analysis (setup/calibration/PatternAnalysis.h): the
// pattern outline and region map of the last outline call, and the gain table of the last
// call of either kind.
//
// The automatic calibration's worker writes them; the gain-table writers and the dot search
// read them. The maps are immutable once stored: a reader's snapshot shares them.
#include "setup/calibration/PatternAnalysis.h"

#include "platform/foundation/Guarded.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tessivane::calib {

using AnalysisBytes = std::vector<std::uint8_t>;

struct AnalysisTables {
    PatternOutline patternOutline = initialPatternOutline();
    // width x height bytes of the frames of the last outline call (null before the first).
    std::shared_ptr<const AnalysisBytes> patternRegionMap;
    int regionMapWidth = 0;
    int regionMapHeight = 0;
    // kAutoGainTableBytes bytes, 128 a row (null before the first call). Every call replaces
    // it with a table of its own, zero-filled unless a gain measurement filled it.
    std::shared_ptr<const AnalysisBytes> autoGainTable;
    // The table holds a measurement: the last call measured gains and some cell had pattern
    // pixels. An outline call, or a measurement that found no pattern, leaves it false.
    bool autoGainTableMeasured = false;
};

platform::Guarded<AnalysisTables>& analysisTables();
AnalysisTables analysisSnapshot();

// A gain table as an analysis call leaves it, for storing one without the call (tests, and the
// end-to-end driver that puts a measured table in place).
struct AutoGainTable {
    std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(kAutoGainTableBytes, 0);
    bool measured = false;
};
void storeAutoGainTable(const AutoGainTable& table);
void resetAnalysisState();

} // namespace tessivane::calib
