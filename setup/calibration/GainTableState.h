#pragma once
// Program-wide state of the gain tables: the working table the preview shows, the choices of
// the next upload, and the dump counter.
#include "platform/foundation/Guarded.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace tessivane::calib {

// The last uploaded table as the preview applies it (8192 cells; empty before it is loaded).
platform::Guarded<std::vector<std::uint32_t>>& gainTable();

// 1: the older models' table follows the region brightness factors; 0 and 2: the plain
// combination of the table files.
inline std::atomic<int> regionGainSource{0};
// The argument the last mode switch gave with the upload mode.
inline std::atomic<int> gainTableArgument{0};
// The next dump's number; 0 at start.
inline std::atomic<int> gainTableDumpCounter{0};

// Back to the values at program start (tests).
void resetGainTableState();

} // namespace tessivane::calib
