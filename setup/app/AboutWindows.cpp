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
    // OK carries a white title (set at each opening): it gets a dark blue face of its own, as
    // the popup's buttons have, so that the title reads on the window's light background.
    add<QPushButton>("AboutInExit")
        ->setStyleSheet(QStringLiteral("QPushButton { color: white; background-color: rgb(36, 92, 178);"
                                       " border: 1px solid rgb(24, 62, 120); border-radius: 6px; }"
                                       " QPushButton:pressed { background-color: rgb(24, 62, 120); }"));
    placeFixedControls();
}

} // namespace tessivane
