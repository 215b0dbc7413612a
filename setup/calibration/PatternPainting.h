#pragma once
// Paints a pattern's shapes (setup/calibration/PatternModel.h, y upwards) on a Qt painter of a
// view `height` points high (y downwards).
#include "setup/calibration/PatternModel.h"

#include <vector>

class QPainter;

namespace tessivane::calib {

void paintPattern(QPainter& painter, const std::vector<PatternShape>& shapes, double height);

} // namespace tessivane::calib
