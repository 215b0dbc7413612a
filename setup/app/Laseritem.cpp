#include "setup/app/Laseritem.h"

#include <QLabel>

namespace tessivane {

Laseritem::Laseritem() : SetupWindow("Laseritem", QSize(300, 160))
{
    add<QLabel>("LED_1");
    add<QLabel>("LED_2");
}

} // namespace tessivane
