/*
 * Keeps the one working gain table, built on first use, and returns the gain-table globals to
 * their start values.
 */
#include "setup/calibration/GainTableState.h"

namespace tessivane::calib {

platform::Guarded<std::vector<std::uint32_t>>& gainTable()
{
    static platform::Guarded<std::vector<std::uint32_t>> table;
    return table;
}

void resetGainTableState()
{
    gainTable().set({});
    regionGainSource = 0;
    gainTableArgument = 0;
    gainTableDumpCounter = 0;
}

} // namespace tessivane::calib
