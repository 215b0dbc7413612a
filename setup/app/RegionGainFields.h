#pragma once
// The region gains the debug window shows and edits (its fields Region0 to Region23).
//
// A plain model behind a lock: the controller fills it from the edition, the upload thread
// reads it, the debug window shows and edits it on the main thread. The region cells and
// factors the older models' weighted gain table reads are the camera state's
// (camera::regionTables(), CameraState.h).
#include "platform/foundation/Guarded.h"

#include <array>

namespace tessivane::ui {

struct RegionGainFields {
    std::array<int, 24> values{};
    // Fields shown: 24 on newer models, 16 on older ones (Region16 to Region23 hidden).
    int shown = 24;
};
platform::Guarded<RegionGainFields>& regionGainFields();

// Back to the values at program start (tests).
void resetRegionGainFields();

} // namespace tessivane::ui
