#include "setup/app/InfoWindow.h"

#include <QLabel>
#include <QPushButton>

namespace tessivane {

InfoWindow::InfoWindow() : SetupWindow("InfoWindow", QSize(460, 169))
{
    add<QLabel>("Info1TextField");
    add<QLabel>("Info2TextField");
    add<QPushButton>("InfoOKButton");
    add<QPushButton>("InfoCancelButton");
}

} // namespace tessivane
