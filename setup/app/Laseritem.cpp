#include "setup/app/Laseritem.h"

#include <QLabel>
#include <QPushButton>

namespace tessivane {

Laseritem::Laseritem() : SetupWindow("Laseritem", QSize(300, 160))
{
    setMovableByBackground(true);
    // Each indicator beside its curtain type's button.
    const struct {
        const char* button;
        const char* title;
        const char* led;
        int y;
    } rows[] = {{"ZANcurtain", "ZAN curtain", "LED_1", 30}, {"Vellitra", "Vellitra curtain", "LED_2", 90}};
    for (const auto& r : rows) {
        auto* button = add<QPushButton>(r.button);
        button->setText(QString::fromLatin1(r.title));
        button->setGeometry(30, r.y, 180, 36);
        add<QLabel>(r.led)->setGeometry(230, r.y + 2, 32, 32);
    }
}

} // namespace tessivane
