/*
 * Gives each camera view the window's whole area, so the two overlap completely.
 */
#include "setup/app/CameraWindow.h"

#include "setup/app/CameraImageView.h"

namespace tessivane {

CameraWindow::CameraWindow() : SetupWindow("window", QSize(640, 400))
{
    for (const char* outlet : {"CustomView", "preview1View"}) {
        auto* view = add<CameraImageView>(outlet);
        view->setGeometry(rect());
    }
}

} // namespace tessivane
