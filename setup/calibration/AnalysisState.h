#pragma once
// Program-wide state of the camera analysis that the gain-table upload reads.
//
// `autoGainTable`: the gain table the automatic calibration measures from camera frames, made
// afresh (zero-filled) at every analysis call and filled only by a measuring call, which marks
// it measured. An unmeasured table is all zeros and must never replace a table file or reach
// the device.
#include "platform/foundation/Guarded.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tessivane::calib {

struct AutoGainTable {
    static constexpr std::size_t kBytes = 32768;   // 64 x 128 used, zero beyond
    std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(kBytes, 0);
    bool measured = false;
};

// Nothing before the first analysis call.
platform::Guarded<std::optional<AutoGainTable>>& autoGainTable();

// Back to the values at program start (tests).
void resetAnalysisState();

} // namespace tessivane::calib
