/*
 * Builds a window from a row table, one button and one indicator label for each curtain type.
 */
#include "setup/app/Laseritem.h"

#include "setup/app/SetupTexts.h"

#include <QLabel>
#include <QPushButton>

namespace tessivane {

Laseritem::Laseritem() : SetupWindow("Laseritem", QSize(300, 160))
{
    setMovableByBackground(true);
    // Each indicator beside its curtain type's button.
    const struct {
        const char* button;
        std::string_view title;
        const char* led;
        int y;
    } rows[] = {{"ZANcurtain", texts::ZanCurtain, "LED_1", 30}, {"Vellitra", texts::VellitraCurtain, "LED_2", 90}};
    for (const auto& r : rows) {
        auto* button = add<QPushButton>(r.button);
        setTitle(button, r.title);
        button->setGeometry(30, r.y, 180, 36);
        // The 32 high label starts 2 below the top of the 36 high button, so their middles meet:
        // at y 30 both lie at 48.
        add<QLabel>(r.led)->setGeometry(230, r.y + 2, 32, 32);
    }
}

} // namespace tessivane
