/*
 * Creates the flat language buttons, numbered from 1; each starts with an empty rectangle and so
 * has no area until a frame is set.
 */
#include "setup/app/LanguageWindow.h"

#include "setup/app/PanelLayout.h"

#include <QPushButton>

namespace tessivane {

LanguageWindow::LanguageWindow() : SetupWindow("LanguageWindow", QSize(380, 300))
{
    for (int k = 1; k <= int(panel::kLanguageButtons); ++k) {
        auto* button = add<QPushButton>(buttonName(k));
        button->setFlat(true);
        button->setGeometry(QRect());
    }
}

QString LanguageWindow::buttonName(int k) { return QStringLiteral("lb_%1").arg(k); }

} // namespace tessivane
