/*
 * Lays out the two mounting buttons at equal size on a light background.
 */
#include "setup/app/CeilingFrontPanel.h"

#include "setup/app/SetupTexts.h"

#include <QPushButton>

namespace tessivane {

CeilingFrontPanel::CeilingFrontPanel() : SetupWindow("CeilingFrontPanel", QSize(400, 240))
{
    setBackgroundColour(QColor(250, 250, 250));
    auto* ceiling = add<QPushButton>("Front_1");
    setTitle(ceiling, texts::Ceiling);
    ceiling->setGeometry(40, 80, 150, 80);
    auto* desktop = add<QPushButton>("Front_2");
    setTitle(desktop, texts::Desktop);
    // The buttons span x 40 to 190 and 210 to 360, leaving 40 at either side of the 400 wide
    // panel.
    desktop->setGeometry(210, 80, 150, 80);
    for (auto* b : {ceiling, desktop})
        b->setIconSize(QSize(16, 16));
}

} // namespace tessivane
