#pragma once
// The touch-area pattern of the automatic touch area, in the pattern panel: black, the frame,
// the outline with its diagonals and the corner dots, as the pattern state and the automatic
// mode ask (setup/calibration/PatternModel.h).
#include "setup/calibration/PatternPainting.h"

namespace tessivane {

class AutoMaskView final : public calib::PatternView {
public:
    explicit AutoMaskView(EventGeneratorVQ3* link = nullptr) : PatternView(link, &calib::paintTouchAreaPattern, "AutoMaskView") {}
};

} // namespace tessivane
