#pragma once
// What the end-to-end drivers of the setup program's windows share: the program's windows and
// controls by outlet name, clicks on them, the status icon's stand-in window and its menu, and
// how much of a screen rectangle shows a colour. Include it last, after XTestScript.h (which it
// needs).
#include "setup/app/QuillrayVQ3Controller.h"
#include "setup/app/SetupTexts.h"
#include "setup/calibration/KVLCalibrationCenter.h"
#include "setup/calibration/KVLCalibrationTarget.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "tests/e2e/CalibrationTaps.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"

#include "platform/desktop/QtStatusBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QPointer>

#include <cstdlib>
#include <functional>

#include <X11/keysym.h>

namespace e2e {

inline QWidget* window(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

template <class T = QWidget>
T* control(const char* windowName, const char* name)
{
    QWidget* w = window(windowName);
    return w ? w->findChild<T*>(QLatin1String(name)) : nullptr;
}

inline bool shown(const char* name)
{
    QWidget* w = window(name);
    return w && w->isVisible();
}

inline QWidget* statusIconWidget()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && dynamic_cast<platform::StandInStatusWindow*>(w))
            return w;
    return nullptr;
}

// Clicks the control, and again every 2 s while it stays on screen (a click can come before a
// window just shown is mapped); true once it was clicked.
inline bool clickOnce(XTestMouse& mouse, const char* windowName, const char* name, QElapsedTimer& clicked)
{
    QWidget* c = control(windowName, name);
    if ((!clicked.isValid() || clicked.elapsed() > 2000) && c && c->isVisible()) {
        mouse.click(globalRect(*c).center());
        clicked.start();
    }
    return clicked.isValid();
}

// Presses Escape, and again every 2 s, until `done` holds; true then.
inline bool pressEscapeUntil(XTestKeyboard& keys, QElapsedTimer& pressed, const std::function<bool()>& done)
{
    if (done())
        return true;
    if (!pressed.isValid() || pressed.elapsed() > 2000) {
        keys.press(XK_Escape);
        pressed.start();
    }
    return false;
}

// Whether the calibration window is up full screen with its first target, at the size of the
// named picture, and the screen shows something there.
inline bool firstTargetShown(const char* picture)
{
    tessivane::KVLCalibrationWindow* w = calibrationWindow();
    if (!w || !w->isFullScreen() || tessivane::calib::calibrationStep.load() != 0)
        return false;
    auto& link = tessivane::EventGeneratorVQ3::sharedEventGeneratorVQ3();
    auto* controller = dynamic_cast<tessivane::QuillrayVQ3Controller*>(link.deviceDelegate().get());
    auto* target = controller ? controller->calibrationCenter()->calibrationTarget() : nullptr;
    const QImage image(
        QString::fromStdString(platform::Services::get<platform::Bundle>().pathForResource(picture, "png")));
    return target && target->isVisible() && target->size() == image.size() && drawnOnScreen(globalRect(*target));
}

// The status menu, opened with clicks on the status icon.
class StatusMenu {
public:
    explicit StatusMenu(XTestMouse& mouse) : mouse_(mouse) {}

    // The menu, once it has been on screen for 300 ms (a menu takes clicks once it is shown
    // and placed); the icon is clicked again every 2 s while no menu opens.
    QMenu* open()
    {
        QMenu* menu = openMenu();
        if (!menu) {
            QWidget* icon = statusIconWidget();
            if (icon && (!sinceIconClick_.isValid() || sinceIconClick_.elapsed() > 2000)) {
                mouse_.click(globalRect(*icon).center());
                sinceIconClick_.start();
            }
            return nullptr;
        }
        if (menu != shown_) {
            shown_ = menu;
            sinceShown_.start();
        }
        return sinceShown_.elapsed() >= 300 ? menu : nullptr;
    }

    // A script step: "Setting" chosen in the menu opens the settings panel.
    Script::Step settingOpensPanel()
    {
        return [this, chosen = QPointer<QMenu>()]() mutable {
            if (shown("LightPanel") && !openMenu())
                return true;
            QMenu* menu = open();
            QAction* setting = menu ? actionNamed(*menu, tessivane::texts::Setting) : nullptr;
            if (setting && chosen != menu) {
                mouse_.click(centreOf(*menu, setting));
                chosen = menu;
            }
            return false;
        };
    }

private:
    XTestMouse& mouse_;
    QElapsedTimer sinceIconClick_, sinceShown_;
    QPointer<QMenu> shown_;
};

// The share of the screen's pixels in the rectangle that are within 32 of the colour.
inline double shareNear(const QRect& r, const QColor& colour)
{
    const QImage shot = grabScreen(r);
    if (shot.isNull() || shot.width() * shot.height() == 0)
        return 0;
    int near = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            near += std::abs(c.red() - colour.red()) <= 32 && std::abs(c.green() - colour.green()) <= 32 &&
                    std::abs(c.blue() - colour.blue()) <= 32;
        }
    return double(near) / double(shot.width() * shot.height());
}

} // namespace e2e
