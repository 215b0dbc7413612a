#include "setup/app/AboutWindows.h"

#include "setup/app/SetupImages.h"

#include <QLabel>
#include <QPushButton>

namespace tessivane {

AboutWindows::AboutWindows() : SetupWindow("AboutWindows", QSize(380, 220))
{
    auto* picture = add<QLabel>("About_popup_warning_1");
    picture->setScaledContents(true);
    if (const std::string path = images::namedImagePath("icon-popup-warning"); !path.empty())
        picture->setPixmap(QPixmap(QString::fromStdString(path)));
    for (const char* field : {"About1TextField", "About2TextField", "About3TextField", "About5TextField",
                              "About6TextField", "About7TextField", "About8TextField"})
        add<QLabel>(field);
    add<QPushButton>("AboutInExit");
    placeFixedControls();
}

} // namespace tessivane
