#pragma once
// Program-wide state of the camera-assisted calibration's spot analysis (UvcAnalysis.h).
//
// The flags are polled across threads (the analysis workers, the points thread's requests, the
// profile reload, the main thread): atomics. The spot tables sit behind one lock.
#include "platform/foundation/Guarded.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace tessivane::uvc {

// The target being measured (0 to 8; set when a target icon is shown).
inline std::atomic<int> uvcTarget{0};
// The target a running analysis works on (copied from uvcTarget when it starts).
inline std::atomic<int> analysisTarget{0};
// 0 while an analysis runs, 1 when it ended.
inline std::atomic<int> analysisDone{0};
// 1 ends every analysis at its next test; a profile reload sets it, the start of a
// camera-assisted calibration clears it.
inline std::atomic<int> analysisStop{0};
// The smallest accepted spot value of the last measurement (1000 at its start).
inline std::atomic<int> analysisMinValue{1000};
// The lowest accepted spot value.
inline std::atomic<int> spotThreshold{0};
// The frame-rate switch: while it is set the still-based analysis takes no pictures of its own.
inline std::atomic<std::uint8_t> frameRateSwitch{0};
// A camera-assisted calibration runs: the link's target-icon requests go to its flow.
inline std::atomic<int> cameraAssistedRun{0};

struct SpotPoint {
    double x = 0;
    double y = 0;
    bool operator==(const SpotPoint&) const = default;
};

struct SpotTables {
    // The mean position of the spot per target, from the still-based measurement.
    std::array<SpotPoint, 9> spotCentroids{};
    // The spot position per target.
    std::array<SpotPoint, 9> spotPositions{};
    // The background buffer beside the positions (sensor width x sensor height x 8 bytes).
    std::vector<std::uint8_t> backgroundBuffer;
};
platform::Guarded<SpotTables>& spotTables();
SpotTables spotSnapshot();

// Back to the values at program start (tests).
void resetUvcAnalysisState();

} // namespace tessivane::uvc
