// The message popup and the key panel on a real desktop, with a simulated kit of edition 8 (a
// panel edition of hardware variant 1): the program runs as shipped (runTessivane) with the
// USB registry, the event poster and the sound swapped for test backends, and no camera. A
// script in the program's own event loop uses it as a user would, with XTest:
//   - the installer button (`systemsetting:`) shows popup 7 where the popup belongs (460 x 169,
//     234 left of the screen's centre and 85 below it), and the screen shows it there;
//   - Escape closes it, and the settings panel comes back;
//   - the trouble-shooting viewer without a camera shows popup 301, which leaves the program
//     not ready;
//   - § then O, typed with XTest (into whichever of the program's windows has the focus; the
//     key panel the device's arrival made decodes them), makes it ready again, and the status
//     menu is rebuilt with the ready items ("Setting").
// Any failed check ends the program with a status other than 0.
#include "setup/app/SetupTexts.h"

#include "tests/e2e/SimulatedKit.h"

#include "platform/desktop/StatusBar.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QScreen>

// Last: they bring in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/XTestScript.h"
#include "tests/e2e/SetupWindows.h"

#include <X11/keysym.h>

namespace {

using e2e::control;
using e2e::fail;
using e2e::globalRect;
using e2e::Script;
using e2e::shareNear;
using e2e::shown;
using e2e::window;
using e2e::XTestKeyboard;
using e2e::XTestMouse;

constexpr int kEdition = 8;
constexpr std::uint16_t kProductId = 0x0108;
const QColor kPopupGrey(51, 51, 51);

// The status item's menu as it stands.
QMenu* statusMenu()
{
    const auto controller = std::dynamic_pointer_cast<tessivane::QuillrayVQ3Controller>(
        tessivane::EventGeneratorVQ3::sharedEventGeneratorVQ3().deviceDelegate());
    platform::StatusItem* item = controller ? controller->statusItem() : nullptr;
    return item ? item->menu() : nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    e2e::SetupRun kit({.productId = kProductId, .edition = kEdition});
    if (!kit.ready())
        return 2;
    kit.device.setFpgaMain(2);
    kit.defaults.set("Language Setting", platform::PropertyList(0));

    XTestMouse mouse;
    XTestKeyboard keys;
    Script script;
    const auto clickOnce = [&](const char* windowName, const char* name, QElapsedTimer& clicked) {
        return e2e::clickOnce(mouse, windowName, name, clicked);
    };

    script.add("the device is ready, its key panel up and the settings panel open", [] {
        return e2e::deviceReady() && shown("LightPanel") && shown("MainCkey");
    });
    script.add("the installer button shows popup 7", [&, clicked = QElapsedTimer()]() mutable {
        return clickOnce("LightPanel", "InstallerNotice", clicked) && shown("InfoWindow") && tessivane::ui::popupCode.load() == 7;
    });
    script.add("the screen shows the popup at its place", [&, polls = 0, placePolls = 0]() mutable {
        QWidget* popup = window("InfoWindow");
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // 234 left of the centre; its bottom 85 below the centre.
        const QRect expected(screen.width() / 2 - 234, screen.height() - (screen.height() / 2 - 85) - 169, 460, 169);
        // On a busy desktop the window manager's answer to the placement can come a few polls
        // after the popup is shown; the place must be reached, as the picture must.
        if (globalRect(*popup) != expected) {
            if (++placePolls > 40)
                fail("the popup is at (" + std::to_string(popup->x()) + ", " + std::to_string(popup->y()) + ")");
            return false;
        }
        // The popup's grey between the icon and the buttons, the OK and Cancel pictures, the text.
        const QRect ground = QRect(expected.x() + 5, expected.y() + 5, 30, 60);
        const QRect ok = globalRect(*control("InfoWindow", "InfoOKButton"));
        const QRect text = globalRect(*control("InfoWindow", "Info1TextField"));
        const bool onScreen = shareNear(ground, kPopupGrey) > 0.9 && shareNear(ok, kPopupGrey) < 0.5 &&
                              e2e::drawnOnScreen(text) && e2e::drawnOnScreen(ok);
        if (!onScreen && ++polls > 40)
            fail("the popup is not on the screen: ground " + std::to_string(shareNear(ground, kPopupGrey)));
        return onScreen;
    });
    script.add("Escape closes it and brings the panel back", [&, pressed = QElapsedTimer()]() mutable {
        if (!pressed.isValid() || pressed.elapsed() > 2000) {
            keys.press(XK_Escape);
            pressed.start();
        }
        return !shown("InfoWindow") && tessivane::ui::popupCode.load() == 0 && shown("LightPanel");
    });
    script.add("the trouble-shooting viewer without a camera shows popup 301", [&, clicked = QElapsedTimer()]() mutable {
        return clickOnce("LightPanel", "TroubleshootingViewer1", clicked) && shown("InfoWindow") &&
               tessivane::ui::popupCode.load() == 301 && tessivane::ui::uiReady.load() == 0;
    });
    QPointer<QMenu> menuBefore;
    script.add("§ typed on the keyboard arms the key panel's prefix", [&, typed = QElapsedTimer()]() mutable {
        if (!typed.isValid() || typed.elapsed() > 2000) {
            menuBefore = statusMenu();
            keys.press(XK_section);
            typed.start();
        }
        return tessivane::ui::prefixArmed.load() == 1;
    });
    script.add("O then makes the program ready", [&, typed = QElapsedTimer()]() mutable {
        if (!typed.isValid()) {
            // Not ready still: the monitor has not timed the popup out.
            if (tessivane::ui::uiReady.load() != 0 || tessivane::ui::popupCode.load() != 301) {
                fail("the program became ready before O");
                return false;
            }
            keys.press(XK_o);
            typed.start();
        }
        return tessivane::ui::uiReady.load() == 1 && tessivane::ui::prefixArmed.load() == 0;
    });
    script.add("the status menu is rebuilt with the ready items", [&] {
        QMenu* menu = statusMenu();
        return menu && menu != menuBefore && e2e::actionNamed(*menu, tessivane::texts::Setting) != nullptr;
    });
    script.add("the program ends", [] {
        QCoreApplication::exit(0);
        return true;
    });

    return kit.run(argc, argv, [&] { script.start(); }, mouse.ok());
}
