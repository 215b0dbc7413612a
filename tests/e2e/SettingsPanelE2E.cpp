// The settings panel on a real desktop, with a simulated kit of edition 8 (a panel edition of
// hardware variant 1, skin "b"): the program runs as shipped (runTessivane) from a copy of its
// resources whose "VQ.plist" starts as that edition, with the USB registry, the event poster
// and the sound swapped for test backends. A script in the program's own event loop uses it
// as a user would, with XTest clicks:
//   - the panel that start-up opens hides with its close button;
//   - "Setting" in the status menu opens it again, and the screen shows the skin's pictures,
//     the close button and the grey background where "PanelLayout.plist" puts them;
//   - the About button opens the About window with the firmware line, OK closes it;
//   - the language button opens the language window, whose "de" button stores the language
//     and rebuilds the status menu in German.
// Any failed check ends the program with a status other than 0.
#include "setup/app/SetupTexts.h"
#include "setup/device/EditionConfig.h"

#include "tests/e2e/SimulatedKit.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>

// Last: it brings in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/XTestScript.h"
#include "tests/e2e/SetupWindows.h"

namespace {

using e2e::fail;
using e2e::globalRect;
using e2e::Script;
using e2e::XTestMouse;
using e2e::control;
using e2e::shareNear;
using e2e::shown;
using e2e::window;

constexpr int kEdition = 8;
constexpr std::uint16_t kProductId = 0x0108;
// The skin "b" pictures' colours (tools/generate_setup_images.py) and the panel's grey
// (background level 8 of 10).
const QColor kLight(150, 220, 190), kAccent(30, 150, 110), kDark(15, 75, 55), kGrey(204, 204, 204);

} // namespace

int main(int argc, char** argv)
{
    e2e::SetupRun kit({.productId = kProductId, .edition = kEdition});
    if (!kit.ready())
        return 2;
    platform::UserDefaults& defaults = kit.defaults;
    tessivane::testing::SimulatedVQ3Device& device = kit.device;
    device.setFpgaMain(2);
    // MCU 1.2.3.4 (ints 7 to 4), FPGA minor 5.
    device.setReplyEdit([](const platform::HidReport& command, platform::HidReport& reply) {
        if (command[0] == 0x04 && command[1] == 0 && command[2] == 0 && command[3] == 0) {
            const int bytes[] = {4, 3, 2, 1, 5};
            for (int i = 0; i < 5; ++i)
                reply[std::size_t(4 + i)] = std::uint8_t(bytes[i]);
        }
    });
    defaults.set("Language Setting", platform::PropertyList(0));

    XTestMouse mouse;
    Script script;
    QPointer<QMenu> menu;
    const auto clickOnce = [&](const char* windowName, const char* name, QElapsedTimer& clicked) {
        return e2e::clickOnce(mouse, windowName, name, clicked);
    };
    e2e::StatusMenu statusMenu(mouse);

    script.add("the device is ready and the panel open", [] { return e2e::deviceReady() && shown("LightPanel"); });
    script.add("the close button hides the panel", [&, clicked = QElapsedTimer()]() mutable {
        return clickOnce("LightPanel", "win_close_s_r", clicked) && !shown("LightPanel");
    });
    script.add("\"Setting\" in the menu opens the panel", statusMenu.settingOpensPanel());
    script.add("the screen shows the skin where the layout puts it", [&, polls = 0]() mutable {
        QWidget* panel = window("LightPanel");
        const auto lists = tessivane::EditionConfig::load();
        const QPoint origin = globalRect(*panel).topLeft();
        const int height = panel->height();
        const auto onScreen = [&](tessivane::EditionFrame f) {
            return QRect(origin.x() + int(f.x), origin.y() + height - int(f.y) - int(f.height), int(f.width),
                         int(f.height));
        };
        const auto shrunk = [](QRect r, int by) { return r.adjusted(by, by, -by, -by); };
        struct Check {
            const char* what;
            QRect where;
            QColor colour;
            double share;
        };
        std::vector<Check> checks;
        for (const char* bar : {"S2_2", "S3_2", "S4_2", "S5_3"})
            checks.push_back({bar, shrunk(onScreen(lists.frameAt(bar, kEdition)), 4), kLight, 0.5});
        const auto anchor = lists.frameAt("S2_2", kEdition);
        auto icon = lists.frameAt("S2_2_1", kEdition);
        icon.x += anchor.x;
        icon.y += anchor.y;
        checks.push_back({"S2_2_1", onScreen(icon), kAccent, 0.35});
        const auto close = lists.frameAt("win_close_s_r", kEdition);
        checks.push_back({"win_close_s_r",
                          QRect(origin.x() + panel->width() - int(close.x) - int(close.width),
                                origin.y() + int(close.y), int(close.width), int(close.height)),
                          kDark, 0.25});
        // Between the two columns of groups.
        const auto left = lists.frameAt("S5_3", kEdition), right = lists.frameAt("S4_2", kEdition);
        checks.push_back({"the background",
                          QRect(origin.x() + int(left.x + left.width) + 3, origin.y() + height / 2,
                                int(right.x - left.x - left.width) - 6, 10),
                          kGrey, 0.9});
        std::string failed;
        for (const Check& c : checks) {
            const double share = shareNear(c.where, c.colour);
            if (share < c.share)
                failed += std::string(c.what) + " " + std::to_string(share) + "; ";
        }
        if (failed.empty()) {
            return true;
        }
        if (++polls > 40)   // 2 s for the compositor to show the panel
            fail("not on screen where expected: " + failed);
        return false;
    });
    script.add("the About button opens the About window with the firmware line", [&, clicked = QElapsedTimer()]() mutable {
        if (!clickOnce("LightPanel", "AboutLogo", clicked) || !shown("AboutWindows"))
            return false;
        auto* line = qobject_cast<QLabel*>(control("AboutWindows", "About8TextField"));
        if (!line)
            return false;
        if (line->text() != QLatin1String("  M:1.2.3.4   F:2.05")) {
            fail("firmware line \"" + line->text().toStdString() + "\"");
            return false;
        }
        return e2e::drawnOnScreen(globalRect(*line));
    });
    script.add("OK closes the About window and brings the panel back", [&, clicked = QElapsedTimer()]() mutable {
        return clickOnce("AboutWindows", "AboutInExit", clicked) && !shown("AboutWindows") && shown("LightPanel");
    });
    script.add("the language button opens the language window", [&, clicked = QElapsedTimer()]() mutable {
        return clickOnce("LightPanel", "Chelp6", clicked) && shown("LanguageWindow") && !shown("LightPanel") &&
               e2e::drawnOnScreen(globalRect(*control("LanguageWindow", "lb_2")));
    });
    script.add("its \"de\" button stores German and closes it", [&, clicked = QElapsedTimer()]() mutable {
        return clickOnce("LanguageWindow", "lb_2", clicked) && !shown("LanguageWindow") &&
               defaults.integer("Language Setting") == 1 && shown("LightPanel");
    });
    script.add("the menu is in German", [&] {
        menu = statusMenu.open();
        if (!menu)
            return false;
        const auto table = platform::Services::get<platform::Bundle>().stringTable("de");
        const QString german = QString::fromStdString(table.at(std::string(tessivane::texts::Setting)).string());
        QAction* setting = e2e::actionNamed(*menu, tessivane::texts::Setting);
        if (!setting || setting->text() != german) {
            fail("the menu's \"Setting\" reads \"" + (setting ? setting->text().toStdString() : std::string()) +
                 "\", wanted \"" + german.toStdString() + "\"");
            return false;
        }
        return e2e::drawnOnScreen(globalRect(*menu));
    });
    script.add("the program ends", [&] {
        menu->close();
        QCoreApplication::exit(0);
        return true;
    });

    return kit.run(argc, argv, [&] { script.start(); }, mouse.ok());
}
