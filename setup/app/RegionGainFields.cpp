#include "setup/app/RegionGainFields.h"

namespace tessivane::ui {

platform::Guarded<RegionGainFields>& regionGainFields()
{
    static platform::Guarded<RegionGainFields> fields;
    return fields;
}

platform::Guarded<calib::RegionCells>& regionCells()
{
    static platform::Guarded<calib::RegionCells> cells;
    return cells;
}

platform::Guarded<calib::RegionFactors>& regionFactors()
{
    static platform::Guarded<calib::RegionFactors> factors;
    return factors;
}

void resetRegionGainFields()
{
    regionGainFields().set({});
    regionCells().set({});
    regionFactors().set({});
}

} // namespace tessivane::ui
