#pragma once
// The dot pattern of the automatic calibration, in the pattern panel: black, the white field, the
// white dots at the automatic targets or the band over the bottom fifth, as the pattern state
// asks (setup/calibration/PatternModel.h); while a form runs, its plain fields carry the hint
// of PatternPainting.h.
#include "setup/calibration/PatternPainting.h"

namespace tessivane {

class AutoCalibView final : public calib::PatternView {
public:
    explicit AutoCalibView(EventGeneratorVQ3* link = nullptr) : PatternView(link, &calib::paintCalibrationPattern, "AutoCalibView", true) {}
};

} // namespace tessivane
