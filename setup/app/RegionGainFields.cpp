/*
 * Keeps one guarded set of region gains for the whole program, created on first use and reset by
 * overwriting its contents in place.
 */
#include "setup/app/RegionGainFields.h"

namespace tessivane::ui {

platform::Guarded<RegionGainFields>& regionGainFields()
{
    static platform::Guarded<RegionGainFields> fields;
    return fields;
}

void resetRegionGainFields()
{
    regionGainFields().set({});
}

} // namespace tessivane::ui
