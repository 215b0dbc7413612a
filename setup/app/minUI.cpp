/*
 * Builds a small window with two flat buttons and a slider from 1 to 10, placing them once all are
 * added.
 */
#include "setup/app/minUI.h"

#include <QPushButton>
#include <QSlider>

namespace tessivane {

minUI::minUI() : SetupWindow("minUI", QSize(80, 200))
{
    add<QPushButton>("openMaxUI")->setFlat(true);
    add<QPushButton>("Chelp8_1")->setFlat(true);
    add<QSlider>("Chelp_A_8_1");
    control<QSlider>("Chelp_A_8_1")->setRange(1, 10);
    placeFixedControls();
}

} // namespace tessivane
