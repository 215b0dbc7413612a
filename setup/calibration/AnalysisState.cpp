#include "setup/calibration/AnalysisState.h"

namespace tessivane::calib {

platform::Guarded<std::optional<AutoGainTable>>& autoGainTable()
{
    static platform::Guarded<std::optional<AutoGainTable>> table;
    return table;
}

void resetAnalysisState() { autoGainTable().set(std::nullopt); }

} // namespace tessivane::calib
