// The setup program on a real desktop with a simulated kit: the program runs as shipped
// (runTessivane) with the USB registry, the event poster and the sound swapped for test
// backends and a simulated device attached. A script in the program's own event loop then uses
// it as a user would, with XTest clicks: the status icon is in the tray at the top right (or,
// without a tray, the stand-in window is on screen), a click opens the menu, whose titles are
// those of de.strings; "Touch Sensitivity" > "4" stores 4 and checks it in the next menu; "Exit"
// ends the program with status 0. Any failed check ends it with another status.
//
//     TessivaneProgramE2E      (E2E_TRAY=1: a tray is expected)
//
// With TESSIVANE_KIT_IDLE=1 it only runs the program with the kit attached, until it is ended
// (tools/measure_tessivane.sh measures it so).
#include "setup/app/SetupTexts.h"

#include "tests/e2e/SimulatedKit.h"

#include "platform/desktop/QtStatusBar.h"

#include <QPointer>
#include <QSystemTrayIcon>

#include <cstdlib>
#include <memory>

// Last: it brings in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/XTestScript.h"

namespace {

using e2e::actionNamed;
using e2e::centreOf;
using e2e::drawnOnScreen;
using e2e::fail;
using e2e::globalRect;
using e2e::openMenu;
using e2e::Script;
using e2e::XTestMouse;

bool expectTray() { return qEnvironmentVariable("E2E_TRAY") == "1"; }

QWidget* statusIconWidget()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (expectTray() ? w->inherits("QSystemTrayIconSys") : dynamic_cast<platform::StandInStatusWindow*>(w) != nullptr)
            return w;
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    // The kit: a device of the build's first edition (product id 1280) on a simulated bus.
    e2e::SetupRun kit;
    platform::UserDefaults& defaults = kit.defaults;
    // German: the second of the edition's languages.
    defaults.set("Language Setting", platform::PropertyList(1));

    XTestMouse mouse;
    Script script;
    QRect icon;
    QPointer<QMenu> menu;
    const auto clickIcon = [&] {
        mouse.click(icon.center());
        return true;
    };

    // A click that came before the window took clicks (a busy machine maps it late) is made
    // again once it has had time to act.
    const auto clickDue = [](QElapsedTimer& lastClick) {
        if (lastClick.isValid() && lastClick.elapsed() < 1500)
            return false;
        lastClick.start();
        return true;
    };
    script.add("the device is ready", [] { return e2e::deviceReady(); });
    script.add(expectTray() ? "the icon is in the tray at the top right" : "the stand-in window shows the icon", [&] {
        if (QSystemTrayIcon::isSystemTrayAvailable() != expectTray()) {
            fail(std::string("system tray available: ") + (expectTray() ? "no" : "yes"));
            return false;
        }
        QWidget* w = statusIconWidget();
        if (!w)
            return false;
        icon = globalRect(*w);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        if (expectTray() && !(icon.right() > screen.right() - 300 && icon.top() < 100))
            return false;   // not yet embedded
        return icon.width() > 0 && drawnOnScreen(icon);
    });
    script.add("a click opens the menu", [&, clicked = QElapsedTimer()]() mutable {
        menu = openMenu();
        if (!menu && clickDue(clicked))
            clickIcon();
        return menu != nullptr;
    });
    script.add("the titles are those of de.strings", [&] {
        const auto table = platform::Services::get<platform::Bundle>().stringTable("de");
        std::vector<QString> expected, shown;
        for (std::string_view key :
             {tessivane::texts::Calibration, tessivane::texts::CameraAssistedCalibration,
              tessivane::texts::AutomaticTouchArea, tessivane::texts::RestoreDefaults,
              tessivane::texts::TouchSensitivity, tessivane::texts::LanguageSetting, tessivane::texts::About,
              tessivane::texts::Exit})
            expected.push_back(QString::fromStdString(table.at(std::string(key)).string()));
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                shown.push_back(a->text());
        if (shown != expected) {
            QStringList s(shown.begin(), shown.end()), e(expected.begin(), expected.end());
            fail("menu titles [" + s.join(", ").toStdString() + "], wanted [" + e.join(", ").toStdString() + "]");
            return false;
        }
        return drawnOnScreen(QRect(menu->pos(), menu->size()));
    });
    const auto openSensitivity = [&](QElapsedTimer& lastClick) -> QMenu* {
        QAction* item = actionNamed(*menu, tessivane::texts::TouchSensitivity);
        if (!item || !item->menu())
            return nullptr;
        if (item->menu()->isVisible())
            return item->menu();
        if (clickDue(lastClick))
            mouse.click(centreOf(*menu, item));
        return nullptr;
    };
    script.add("choosing Touch Sensitivity > 4 stores 4", [&, clicked = QElapsedTimer(), chosen = false]() mutable {
        if (!chosen) {
            QMenu* levels = openSensitivity(clicked);
            if (!levels)
                return false;
            mouse.click(centreOf(*levels, levels->actions().at(3)));
            chosen = true;
        }
        return defaults.integer("Touch Sensitivity") == 4 && !openMenu();
    });
    script.add("the next menu checks 4", [&, opened = QElapsedTimer(), seen = false, clicked = QElapsedTimer()]() mutable {
        if (!opened.isValid())
            menu = nullptr;   // the menu of the first click is gone: a new one was made
        if (!menu)
            menu = openMenu();   // the menu, not the submenu that opens later
        if (!menu) {
            if (clickDue(opened))
                clickIcon();
            return false;
        }
        if (!seen) {
            seen = true;   // a menu takes clicks once it is shown and placed: the next poll
            return false;
        }
        QMenu* levels = openSensitivity(clicked);
        if (!levels)
            return false;
        const auto actions = levels->actions();
        for (int i = 0; i < actions.size(); ++i)
            if (actions[i]->isChecked() != (i == 3)) {
                fail("level " + std::to_string(i + 1) + " checked: " + (actions[i]->isChecked() ? "yes" : "no"));
                return false;
            }
        return true;
    });
    script.add("Exit ends the program", [&] {
        QAction* exitItem = actionNamed(*menu, tessivane::texts::Exit);
        if (!exitItem)
            return false;
        mouse.click(centreOf(*menu, exitItem));
        return true;
    });

    const bool idle = qEnvironmentVariable("TESSIVANE_KIT_IDLE") == "1";
    return kit.run(
        argc, argv,
        [&] {
            if (!idle)
                script.start();
        },
        mouse.ok());
}
