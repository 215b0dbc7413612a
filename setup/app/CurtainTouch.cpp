/*
 * Creates the markers and the toggle without a layout: they get a size here but no position, which
 * is left to the window's user. Object names count from 0 and captions from 1, so `CurtainP0`
 * reads "1".
 */
#include "setup/app/CurtainTouch.h"

#include "setup/app/SetupTexts.h"

#include <QPushButton>

namespace tessivane {

CurtainTouch::CurtainTouch() : SetupWindow("CurtainTouch", QSize(400, 300))
{
    setBackgroundColour(QColor(0, 0, 0));
    // White discs ringed in red, so a touch aims at their centre.
    for (int k = 0; k < kMarkerCount; ++k) {
        auto* marker = add<QPushButton>(QStringLiteral("CurtainP%1").arg(k));
        marker->setText(QString::number(k + 1));
        // The radius is half the 48-pixel side, which makes the square button a disc.
        marker->setStyleSheet(QStringLiteral("QPushButton { background: white; color: black; border: 3px solid red;"
                                             " border-radius: 24px; }"));
        marker->resize(48, 48);
    }
    auto* control = add<QPushButton>("CurtainControl");
    control->setCheckable(true);
    setTitle(control, texts::Start);
    control->resize(72, 48);
}

} // namespace tessivane
