// A walk over every flow a user can start in the setup program, with a faulty kit. The program
// runs as shipped (runTessivane) with the simulated kit and camera; a script in the program's
// own event loop takes each flow of the table below in turn:
//   1. with the kit healthy, brings up what the flow starts from (the settings panel, the
//      touch-area window, a popup ...) and waits until the device is idle;
//   2. makes the kit faulty (silent, answering garbage, or answering every command 85 ms
//      late), uses the flow's control as a user would (a click, a slider let go, a menu entry,
//      a key) and watches until the device work it started has had its time;
//   3. makes the kit healthy again and closes what the flow left open.
// In step 2 the main loop may be held at most 1 s (less the time the main thread only waited
// for a processor), and no command may be written to the device on the interface thread; a
// flow that breaks either is listed with its longest hold and the callers of each command.
// The table names every control of the controller's windows and every status-menu entry: a
// control the program shows that no flow stands for fails the run, so that a new control
// without a flow is noticed.
//   e2e_flow_walk_driver silent|garbage|late|healthy GROUP [FLOW]
//   e2e_flow_walk_driver list          the groups and their flows
// Any failed check ends the program with a status other than 0.
#include "setup/app/ControllerState.h"
#include "setup/app/QuillrayVQ3Controller.h"
#include "setup/calibration/AutoFormState.h"
#include "setup/calibration/MaskEditorState.h"
#include "setup/calibration/UvcAnalysisState.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"

#include "tests/e2e/SimulatedKit.h"


#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// Last: they bring in the X11 headers, whose macros clash with the names above.
#include "tests/e2e/CalibrationTaps.h"
#include "tests/e2e/XTestScript.h"
#include "tests/e2e/MainLoopWatch.h"
#include "tests/e2e/SetupWindows.h"

// Xlib's event names would hide Qt's.
#undef KeyPress
#undef KeyRelease

namespace {

using e2e::calibrationWindow;
using e2e::shown;
using tessivane::EventGeneratorVQ3;
using tessivane::QuillrayVQ3Controller;
using Clock = std::chrono::steady_clock;
namespace ui = tessivane::ui;

enum class Fault { Healthy, Silent, Garbage, Late };

EventGeneratorVQ3& link() { return EventGeneratorVQ3::sharedEventGeneratorVQ3(); }

// The run's kit and its camera, for the flows that unplug the kit or take the camera away.
e2e::SetupRun* runKit = nullptr;
std::string cameraId;

QuillrayVQ3Controller* controller()
{
    return dynamic_cast<QuillrayVQ3Controller*>(link().deviceDelegate().get());
}

// ---- What a user does -----------------------------------------------------------------------

// The control of that id ("window/outlet"); null when the window or the control is missing.
QWidget* controlById(const std::string& id)
{
    const auto slash = id.find('/');
    if (slash == std::string::npos)
        return nullptr;
    QWidget* w = e2e::window(id.substr(0, slash).c_str());
    return w ? w->findChild<QWidget*>(QString::fromStdString(id.substr(slash + 1))) : nullptr;
}

// Uses the control as a user's click, drag or typing does; false when it is missing or not a
// control.
bool use(const std::string& id, const QString& text = {})
{
    QWidget* c = controlById(id);
    if (!c) {
        std::printf("no control %s\n", id.c_str());
        return false;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(c)) {
        // A cell of a radio group is chosen with a click too.
        button->click();
    } else if (auto* slider = qobject_cast<QSlider*>(c)) {
        slider->setValue(slider->value() < slider->maximum() ? slider->value() + 1 : slider->value() - 1);
        emit slider->sliderReleased();
    } else if (auto* spin = qobject_cast<QSpinBox*>(c)) {
        spin->stepBy(spin->value() < spin->maximum() ? 1 : -1);
    } else if (auto* combo = qobject_cast<QComboBox*>(c)) {
        if (combo->count() == 0)
            return false;
        const int row = (combo->currentIndex() + 1) % combo->count();
        combo->setCurrentIndex(row);
        emit combo->activated(row);
    } else if (auto* field = qobject_cast<QLineEdit*>(c)) {
        if (!text.isNull())
            field->setText(text);
        emit field->textEdited(field->text());
        emit field->returnPressed();
    } else {
        std::printf("%s is not a control\n", id.c_str());
        return false;
    }
    return true;
}

// A key pressed and let go in the window, delivered as the window system delivers it: to the
// window's QWindow, where the program's key filter looks.
void pressKey(QWidget& window, int key, const QString& text = {})
{
    QObject* target = window.windowHandle() ? static_cast<QObject*>(window.windowHandle()) : &window;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

// A key typed into a widget of its own (the touch-area editor takes its keys itself).
void typeInto(QWidget& widget, int key, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&widget, &release);
}

// The hidden command: the prefix key, then the command key, in the key panel.
bool hiddenCommand(int key, const QString& text)
{
    QWidget* panel = e2e::window("MainCkey");
    if (!panel)
        return false;
    pressKey(*panel, Qt::Key_section, QStringLiteral("\u00a7"));
    pressKey(*panel, key, text);
    return true;
}

// The status menu's entry by path ("Touch Sensitivity/2"); null when the menu has none.
QAction* menuEntry(const std::string& path)
{
    QuillrayVQ3Controller* c = controller();
    QMenu* menu = c ? c->statusMenu() : nullptr;
    std::string rest = path;
    while (menu) {
        const auto slash = rest.find('/');
        const QString name = QString::fromStdString(rest.substr(0, slash));
        QAction* found = nullptr;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && (a->objectName() == name || (name == "*" && !a->menu())))
                found = found ? found : a;
        if (!found || slash == std::string::npos)
            return found;
        menu = found->menu();
        rest = rest.substr(slash + 1);
    }
    return nullptr;
}

bool chooseInMenu(const std::string& path)
{
    QAction* a = menuEntry(path);
    if (!a || !a->isEnabled()) {
        std::printf("no enabled menu entry %s\n", path.c_str());
        return false;
    }
    a->trigger();
    return true;
}

// ---- What the program shows ------------------------------------------------------------------

// Every control of the controller's windows (buttons, sliders, steppers, choices, fields), as
// "window/outlet".
std::set<std::string> controlsShownByWindows()
{
    std::set<std::string> ids;
    QuillrayVQ3Controller* c = controller();
    if (!c)
        return ids;
    for (QWidget* w : c->allWindows())
        for (QWidget* child : w->findChildren<QWidget*>()) {
            const bool isControl = qobject_cast<QAbstractButton*>(child) || qobject_cast<QAbstractSlider*>(child) ||
                                   qobject_cast<QAbstractSpinBox*>(child) || qobject_cast<QComboBox*>(child) ||
                                   (qobject_cast<QLineEdit*>(child) && !qobject_cast<QLineEdit*>(child)->isReadOnly());
            const QString name = child->objectName();
            // The parts Qt's own controls are made of (a stepper's field) are not controls.
            if (!isControl || name.isEmpty() || name.startsWith("qt_"))
                continue;
            if (qobject_cast<QAbstractSpinBox*>(child->parentWidget()) || qobject_cast<QComboBox*>(child->parentWidget()))
                continue;
            ids.insert(w->objectName().toStdString() + "/" + name.toStdString());
        }
    return ids;
}

// Every entry of the status menu that does something, as "menu:path".
std::set<std::string> menuEntriesShown()
{
    std::set<std::string> ids;
    QuillrayVQ3Controller* c = controller();
    const std::function<void(QMenu&, const std::string&)> walk = [&](QMenu& menu, const std::string& prefix) {
        for (QAction* a : menu.actions()) {
            if (a->isSeparator())
                continue;
            const std::string name = prefix + a->objectName().toStdString();
            if (a->menu())
                walk(*a->menu(), name + "/");
            else
                ids.insert("menu:" + name);
        }
    };
    if (QMenu* menu = c ? c->statusMenu() : nullptr)
        walk(*menu, "");
    return ids;
}

// Windows that are up beyond those the program rests with.
std::vector<QWidget*> windowsLeftOpen()
{
    std::vector<QWidget*> open;
    QuillrayVQ3Controller* c = controller();
    if (!c)
        return open;
    for (QWidget* w : c->allWindows())
        if (w->isVisible() && w->objectName() != "LightPanel" && w->objectName() != "minUI")
            open.push_back(w);
    return open;
}

// ---- Flows still known to fail ---------------------------------------------------------------

// Flows whose device work still holds the interface thread, listed by fault ("silent",
// "garbage", "late" or "*") and name, one "fault|name" a line (FlowWalkLeftovers.txt). Such a
// flow is reported as a known leftover and does not fail the walk; every other flow must pass.
// A listed flow that passes says so, so that the list only shrinks.
bool knownLeftover(const std::string& fault, const std::string& name)
{
    static const std::set<std::string> listed = [] {
        std::set<std::string> lines;
        std::ifstream in(FLOW_WALK_LEFTOVERS);
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '#')
                lines.insert(line);
        return lines;
    }();
    return listed.count(fault + "|" + name) > 0 || listed.count("*|" + name) > 0;
}

// ---- The flows -------------------------------------------------------------------------------

struct Flow {
    std::string group;
    std::string name;
    // The controls and entries it stands for: "window/outlet", "menu:path", "key:..."; a
    // trailing * stands for every one with that beginning.
    std::vector<std::string> covers;
    // Polled with a healthy kit until it answers true: brings up what the flow starts from.
    std::function<bool()> prepare;
    // What the user does; false when the control is not there.
    std::function<bool()> act;
    // The flow ends the program: it is done once the end was asked for.
    bool ends = false;
};

// Polled: does `action` (again every 3 s) until `done` holds.
std::function<bool()> until(std::function<bool()> done, std::function<void()> action)
{
    return [done = std::move(done), action = std::move(action), last = QElapsedTimer()]() mutable {
        if (done())
            return true;
        if (!last.isValid() || last.elapsed() > 3000) {
            action();
            last.start();
        }
        return false;
    };
}

// Several preparations, one after the other.
std::function<bool()> inTurn(std::vector<std::function<bool()>> steps)
{
    return [steps = std::move(steps), next = std::size_t(0)]() mutable {
        while (next < steps.size() && steps[next]())
            ++next;
        return next == steps.size();
    };
}

template <class F>
std::function<void()> withController(F f)
{
    return [f] {
        if (QuillrayVQ3Controller* c = controller())
            f(*c);
    };
}

bool panelUp() { return shown("LightPanel"); }
std::function<bool()> panelOpen()
{
    return until(panelUp, withController([](QuillrayVQ3Controller& c) { c.tCLingOpen(1); }));
}
std::function<bool()> windowOpen(const char* name, std::function<void(QuillrayVQ3Controller&)> open)
{
    return until([name] { return shown(name); }, withController(std::move(open)));
}
bool popupUp(int code) { return shown("InfoWindow") && ui::popupCode.load() == code; }
// The popup of that code, as the program shows it at the point of its flow.
std::function<bool()> popupOpen(int code)
{
    return until([code] { return popupUp(code); }, withController([code](QuillrayVQ3Controller& c) { c.TmessageInfo(code, 0, 0); }));
}
bool touchAreaEditorUp()
{
    QWidget* editor = tessivane::calib::maskEditorWindows().maskEditorPanel;
    return shown("TouchAreaWindows") && editor && editor->isVisible() && ui::touchAreaEditOpen.load() == 1;
}
std::function<bool()> touchAreaOpen()
{
    return inTurn({panelOpen(), until(touchAreaEditorUp, [] { use("LightPanel/Chelp2"); })});
}
std::function<bool()> previewOpen()
{
    return inTurn({panelOpen(), until([] { return shown("PreviewPanel"); }, [] { use("LightPanel/TroubleshootingViewer1"); })});
}
std::function<bool()> debugOpen()
{
    return until([] { return shown("DebugWindows"); }, [] { hiddenCommand(Qt::Key_B, "b"); });
}
bool calibrationUp(int cameraAssisted)
{
    return calibrationWindow() != nullptr && tessivane::uvc::cameraAssistedRun.load() == cameraAssisted;
}

// The editor's own key: the view that takes the keys is the panel's child.
bool editorKey(int key, const QString& text = {})
{
    QWidget* editor = tessivane::calib::maskEditorWindows().maskEditorPanel;
    if (!editor)
        return false;
    QWidget* view = editor->findChildren<QWidget*>().isEmpty() ? editor : editor->findChildren<QWidget*>().front();
    typeInto(*view, key, text);
    return true;
}

std::vector<Flow> flowTable()
{
    const auto click = [](const char* id) { return [id] { return use(id); }; };
    const auto clickIn = [](const char* id, QString text) { return [id, text] { return use(id, text); }; };
    const auto menu = [](const char* path) { return [path] { return chooseInMenu(path); }; };
    const auto hidden = [](int key, const char* text) { return [key, text] { return hiddenCommand(key, text); }; };
    const auto ok = [] { return use("InfoWindow/InfoOKButton"); };
    const auto cancel = [] { return use("InfoWindow/InfoCancelButton"); };
    const auto escapeIn = [](const char* window) {
        return [window] {
            QWidget* w = e2e::window(window);
            if (!w)
                return false;
            pressKey(*w, Qt::Key_Escape);
            return true;
        };
    };
    const auto escapeInCalibration = [] {
        QWidget* w = calibrationWindow();
        if (!w)
            return false;
        pressKey(*w, Qt::Key_Escape);
        return true;
    };
    const auto calibrationOpen = [](int cameraAssisted) {
        return inTurn({panelOpen(), until([cameraAssisted] { return calibrationUp(cameraAssisted); }, [cameraAssisted] {
                           use(cameraAssisted ? "LightPanel/UVCCalibration" : "LightPanel/Start2Calibration");
                       })});
    };
    const auto menuCalibrationOpen = [](int cameraAssisted) {
        return until([cameraAssisted] { return calibrationUp(cameraAssisted); }, [cameraAssisted] {
            chooseInMenu(cameraAssisted ? "Camera-assisted calibration" : "Calibration");
        });
    };
    const std::function<bool()> none = [] { return true; };
    // The entry is in the menu the status item shows, and enabled.
    const auto menuHas = [](const char* path) -> std::function<bool()> {
        return [path] {
            QAction* a = menuEntry(path);
            return a && a->isEnabled();
        };
    };

    std::vector<Flow> t;
    // The status menu of an edition without the settings panel.
    t.push_back({"menu", "menu Calibration", {"menu:Calibration"}, menuHas("Calibration"), menu("Calibration")});
    t.push_back({"menu", "menu Camera-assisted calibration", {"menu:Camera-assisted calibration"},
                 menuHas("Camera-assisted calibration"),
                 menu("Camera-assisted calibration")});
    t.push_back({"menu", "menu Automatic touch area", {"menu:Automatic touch area"}, menuHas("Automatic touch area"), menu("Automatic touch area")});
    t.push_back({"menu", "menu Restore Defaults", {"menu:Restore Defaults"}, menuHas("Restore Defaults"), menu("Restore Defaults")});
    t.push_back({"menu", "menu Touch Sensitivity", {"menu:Touch Sensitivity/*"}, menuHas("Touch Sensitivity/2"), menu("Touch Sensitivity/2")});
    t.push_back({"menu", "menu a language", {"menu:Language Setting/*"}, menuHas("Language Setting/*"), menu("Language Setting/*")});
    t.push_back({"menu", "menu About", {"menu:About", "menu:About...."}, menuHas("About"), menu("About")});
    t.push_back({"menu", "Escape in the manual calibration window", {"key:Escape in the calibration window"},
                 menuCalibrationOpen(0), escapeInCalibration});
    t.push_back({"menu", "Escape in the camera-assisted calibration window", {}, menuCalibrationOpen(1),
                 escapeInCalibration});
    t.push_back({"menu", "popup 3 OK: the automatic touch area", {"InfoWindow/InfoOKButton"},
                 until([] { return popupUp(3); }, [] { chooseInMenu("Automatic touch area"); }), ok});
    t.push_back({"menu", "popup 3 Cancel", {"InfoWindow/InfoCancelButton"},
                 until([] { return popupUp(3); }, [] { chooseInMenu("Automatic touch area"); }), cancel});

    // The settings panel.
    t.push_back({"panel", "Start", {"LightPanel/StartCalibration"}, panelOpen(), click("LightPanel/StartCalibration")});
    t.push_back({"panel", "Manual", {"LightPanel/Start2Calibration"}, panelOpen(), click("LightPanel/Start2Calibration")});
    t.push_back({"panel", "the camera-assisted calibration", {"LightPanel/UVCCalibration"}, panelOpen(),
                 click("LightPanel/UVCCalibration")});
    t.push_back({"panel", "the calibration choice", {"LightPanel/manual*", "LightPanel/auto*"}, panelOpen(),
                 click("LightPanel/autoP1")});
    t.push_back({"panel", "Restore Defaults", {"LightPanel/RestoreDefaults"}, panelOpen(), click("LightPanel/RestoreDefaults")});
    t.push_back({"panel", "Touch", {"LightPanel/TouchType"}, panelOpen(), click("LightPanel/TouchType")});
    t.push_back({"panel", "Pen", {"LightPanel/PenType"}, panelOpen(), click("LightPanel/PenType")});
    t.push_back({"panel", "the sensitivity slider", {"LightPanel/Chelp_A_8"}, panelOpen(), click("LightPanel/Chelp_A_8")});
    t.push_back({"panel", "the installer's notice", {"LightPanel/InstallerNotice"}, panelOpen(),
                 click("LightPanel/InstallerNotice")});
    t.push_back({"panel", "the inputs", {"LightPanel/HDMI*", "LightPanel/VGA*"}, panelOpen(), click("LightPanel/HDMI1_SW")});
    t.push_back({"panel", "the displays", {"LightPanel/mainScreen_s", "LightPanel/extendedScreen_s"}, panelOpen(),
                 click("LightPanel/mainScreen_s")});
    t.push_back({"panel", "About", {"LightPanel/AboutLogo"}, panelOpen(), click("LightPanel/AboutLogo")});
    t.push_back({"panel", "About's exit", {"AboutWindows/AboutInExit"},
                 inTurn({panelOpen(), until([] { return shown("AboutWindows"); }, [] { use("LightPanel/AboutLogo"); })}),
                 click("AboutWindows/AboutInExit")});
    t.push_back({"panel", "the languages", {"LightPanel/Chelp6"}, panelOpen(), click("LightPanel/Chelp6")});
    t.push_back({"panel", "a language button", {"LanguageWindow/lb_*"},
                 inTurn({panelOpen(), until([] { return shown("LanguageWindow"); }, [] { use("LightPanel/Chelp6"); })}),
                 click("LanguageWindow/lb_2")});
    t.push_back({"panel", "the panel's close", {"LightPanel/win_close_s_r"}, panelOpen(), click("LightPanel/win_close_s_r")});
    t.push_back({"panel", "the panel's minimize", {"LightPanel/win_close_s_l"}, panelOpen(), click("LightPanel/win_close_s_l")});
    t.push_back({"panel", "the small window's sensitivity slider", {"minUI/Chelp_A_8_1", "minUI/Chelp8_1"},
                 inTurn({panelOpen(), until([] { return shown("minUI"); }, [] { use("LightPanel/win_close_s_l"); })}),
                 click("minUI/Chelp_A_8_1")});
    t.push_back({"panel", "the small window's panel button", {"minUI/openMaxUI"},
                 inTurn({panelOpen(), until([] { return shown("minUI"); }, [] { use("LightPanel/win_close_s_l"); })}),
                 click("minUI/openMaxUI")});
    t.push_back({"panel", "Escape in the manual calibration window", {}, calibrationOpen(0), escapeInCalibration});
    t.push_back({"panel", "Escape in the camera-assisted calibration window", {}, calibrationOpen(1), escapeInCalibration});
    t.push_back({"panel", "the panel's headings", {"LightPanel/Chelp1", "LightPanel/Chelp3", "LightPanel/Chelp4", "LightPanel/Chelp4_1", "LightPanel/Chelp8"},
                 panelOpen(), [] {
                     bool all = true;
                     for (const char* id : {"LightPanel/Chelp1", "LightPanel/Chelp3", "LightPanel/Chelp4", "LightPanel/Chelp4_1",
                                            "LightPanel/Chelp8"})
                         all = use(id) && all;
                     return all;
                 }});
    t.push_back({"panel", "the menu's Setting", {"menu:Setting"}, menuHas("Setting"), menu("Setting")});

    // The automatic forms and their popups.
    t.push_back({"forms", "Auto under Touch Area Setting", {"LightPanel/AutoTouchArea"}, panelOpen(),
                 click("LightPanel/AutoTouchArea")});
    t.push_back({"forms", "popup 3 OK: the automatic touch area", {},
                 inTurn({panelOpen(), until([] { return popupUp(3); }, [] { use("LightPanel/AutoTouchArea"); })}), ok});
    t.push_back({"forms", "popup 3 Cancel", {},
                 inTurn({panelOpen(), until([] { return popupUp(3); }, [] { use("LightPanel/AutoTouchArea"); })}), cancel});
    t.push_back({"forms", "popup 10 OK: the automatic calibration", {}, popupOpen(10), ok});
    t.push_back({"forms", "popup 4 OK: the mounting check", {}, popupOpen(4), ok});
    t.push_back({"forms", "popup 9 Cancel: the mounting check", {}, popupOpen(9), cancel});
    t.push_back({"forms", "popup 9 OK: the automatic touch area again", {}, popupOpen(9), ok});
    t.push_back({"forms", "popup 8 OK: the manual way after a failure", {}, popupOpen(8), ok});
    t.push_back({"forms", "popup 11 OK: the calibration of option 7", {}, popupOpen(11), ok});
    t.push_back({"forms", "popup 23 OK: the manual calibration", {}, popupOpen(23), ok});
    t.push_back({"forms", "popup 105 OK: the read-out after a mounting change", {}, popupOpen(105), ok});
    t.push_back({"forms", "popup 7 OK", {}, popupOpen(7), ok});
    t.push_back({"forms", "Escape to the key panel with a popup up", {"key:Escape"}, popupOpen(7), escapeIn("MainCkey")});

    // The touch-area window and the mounting panel.
    t.push_back({"touch-area", "the touch-area window", {"LightPanel/Chelp2"}, panelOpen(), click("LightPanel/Chelp2")});
    t.push_back({"touch-area", "the touch-area window's Exit", {"TouchAreaWindows/TouchCancelButton"}, touchAreaOpen(),
                 click("TouchAreaWindows/TouchCancelButton")});
    t.push_back({"touch-area", "Escape in the touch-area window", {}, touchAreaOpen(), escapeIn("TouchAreaWindows")});
    t.push_back({"touch-area", "a point button", {"TouchAreaWindows/P*"}, touchAreaOpen(), click("TouchAreaWindows/P3")});
    t.push_back({"touch-area", "the editor's F2", {"key:F2 in the touch-area editor"}, touchAreaOpen(),
                 [] { return editorKey(Qt::Key_F2); }});
    t.push_back({"touch-area", "the editor's Return", {"key:Return in the touch-area editor"}, touchAreaOpen(),
                 [] { return editorKey(Qt::Key_Return); }});
    t.push_back({"touch-area", "the editor's Escape", {"key:Escape in the touch-area editor"}, touchAreaOpen(),
                 [] { return editorKey(Qt::Key_Escape); }});
    t.push_back({"touch-area", "the touch-area window's exposure steps",
                 {"TouchAreaWindows/dark32", "TouchAreaWindows/light32", "TouchAreaWindows/Photo2Exposure"}, touchAreaOpen(),
                 click("TouchAreaWindows/light32")});
    t.push_back({"touch-area", "the touch-area window's mounting button", {"TouchAreaWindows/CeilingFront"}, touchAreaOpen(),
                 click("TouchAreaWindows/CeilingFront")});
    t.push_back({"touch-area", "Ceiling", {"CeilingFrontPanel/Front_1"},
                 windowOpen("CeilingFrontPanel", [](QuillrayVQ3Controller& c) { c.CeilingFrontPanel(); }),
                 click("CeilingFrontPanel/Front_1")});
    t.push_back({"touch-area", "Desktop", {"CeilingFrontPanel/Front_2"},
                 windowOpen("CeilingFrontPanel", [](QuillrayVQ3Controller& c) { c.CeilingFrontPanel(); }),
                 click("CeilingFrontPanel/Front_2")});
    t.push_back({"touch-area", "the touch-area window without a camera", {}, inTurn({panelOpen(), [] {
                     runKit->cameras.failOpen(cameraId, true);
                     return true;
                 }}), click("LightPanel/Chelp2")});

    // The trouble-shooting viewer and the camera windows.
    t.push_back({"viewer", "the trouble-shooting viewer", {"LightPanel/TroubleshootingViewer*"}, panelOpen(),
                 click("LightPanel/TroubleshootingViewer1")});
    t.push_back({"viewer", "the viewer's Exit", {"PreviewPanel/PreviewExit"}, previewOpen(), click("PreviewPanel/PreviewExit")});
    t.push_back({"viewer", "Escape in the viewer", {}, previewOpen(), escapeIn("PreviewPanel")});
    t.push_back({"viewer", "the viewer's exposure steps", {"PreviewPanel/dark32", "PreviewPanel/light32"}, previewOpen(),
                 click("PreviewPanel/light32")});
    t.push_back({"viewer", "the viewer's exposure field", {"PreviewPanel/Photo2Exposure"}, previewOpen(),
                 clickIn("PreviewPanel/Photo2Exposure", "6")});
    t.push_back({"viewer", "the viewer's stop and start", {"PreviewPanel/Stop_Start"}, previewOpen(),
                 click("PreviewPanel/Stop_Start")});
    t.push_back({"viewer", "the viewer's sensitivity slider", {"PreviewPanel/Chelp_A_8_1", "PreviewPanel/Chelp8_1"},
                 previewOpen(), click("PreviewPanel/Chelp_A_8_1")});
    t.push_back({"viewer", "the debug preview", {"DebugWindows/PvieDebugwWindow"}, debugOpen(),
                 click("DebugWindows/PvieDebugwWindow")});

    // The debug window and its tools.
    const std::vector<std::string> steppers{"ExposureTimeStepper", "adgagcStepper", "AWBStepper", "SNRStepper",
                                            "gainMStepper", "QS_TStepper", "QS_DStepper", "PixelThresholdStepper"};
    std::vector<std::string> stepperIds;
    for (const auto& name : steppers)
        stepperIds.push_back("DebugWindows/" + name);
    t.push_back({"debug", "the debug window's steppers", stepperIds, debugOpen(), [stepperIds] {
                     bool all = true;
                     for (const auto& id : stepperIds)
                         all = use(id) && all;
                     return all;
                 }});
    // What "Send all" sends: the value fields and the switches, changed by hand.
    std::vector<std::string> settings;
    for (const char* name : {"ExposureTime", "adgagc", "AWB", "SNR", "gainM", "QS_T", "QS_D", "PixelThreshold", "QS_M",
                             "BR_1", "PM_E", "PM_G", "smooth", "Anti_IR", "QS_onoff", "BR_onoff", "PM_onoff", "LCD_onoff",
                             "SW_onoff", "ExposureTrigger_onoff", "RG_1onoff", "CD_onoff", "FR_onoff", "MS_onoff"})
        settings.push_back(std::string("DebugWindows/") + name);
    t.push_back({"debug", "the debug window's fields and switches", settings, debugOpen(), [settings] {
                     bool all = true;
                     for (const auto& id : settings)
                         all = (controlById(id) == nullptr || use(id)) && all;
                     return all;
                 }});
    for (const char* button : {"AllConrrol_SW", "Save_SW", "Reset_SW", "Preview_SW", "Regular_SW", "Writeregiongain",
                               "MeWriteregiongain"})
        t.push_back({"debug", std::string("the debug window's ") + button, {std::string("DebugWindows/") + button}, debugOpen(),
                     [button] { return use(std::string("DebugWindows/") + button); }});
    t.push_back({"debug", "the debug window's driverless mode", {"DebugWindows/LCD_DL"}, debugOpen(), click("DebugWindows/LCD_DL")});
    t.push_back({"debug", "the debug window's region fields", {"DebugWindows/Region*"}, debugOpen(),
                 clickIn("DebugWindows/Region0", "12")});
    t.push_back({"debug", "the debug window's raw command", {"DebugWindows/Command_Code1", "DebugWindows/Command_Code_input_SW"},
                 debugOpen(), [] { return use("DebugWindows/Command_Code1", "04 00 00 00") && use("DebugWindows/Command_Code_input_SW"); }});
    t.push_back({"dump", "the gain-table dump", {"DebugWindows/ReadGainTable_SW"}, debugOpen(),
                 click("DebugWindows/ReadGainTable_SW")});
    t.push_back({"debug", "the coordinate window", {"DebugWindows/Coordwindow"}, debugOpen(), click("DebugWindows/Coordwindow")});
    t.push_back({"debug", "the coordinate window's buttons", {"Coordwindow/*"},
                 inTurn({debugOpen(), until([] { return shown("Coordwindow"); }, [] { use("DebugWindows/Coordwindow"); })}),
                 [] { return use("Coordwindow/CoordTextField", "1") && use("Coordwindow/Save_Coord") && use("Coordwindow/CoordExit"); }});
    t.push_back({"debug", "the laser-curtain window", {"DebugWindows/ItemLaserWindows"}, debugOpen(),
                 click("DebugWindows/ItemLaserWindows")});
    t.push_back({"debug", "the laser-curtain window's buttons", {"Laseritem/*"},
                 windowOpen("Laseritem", [](QuillrayVQ3Controller& c) { c.ItemLaserWindows(); }),
                 [] { return use("Laseritem/ZANcurtain") && use("Laseritem/Vellitra"); }});
    t.push_back({"debug", "the curtain test", {"DebugWindows/CurtainMeassage"}, debugOpen(), click("DebugWindows/CurtainMeassage")});
    t.push_back({"debug", "the curtain test's start", {"CurtainTouch/CurtainControl"},
                 inTurn({debugOpen(), until([] { return shown("CurtainTouch"); }, [] { use("DebugWindows/CurtainMeassage"); })}),
                 click("CurtainTouch/CurtainControl")});
    t.push_back({"debug", "the curtain test's markers", {"CurtainTouch/CurtainP*"},
                 inTurn({debugOpen(), until([] { return shown("CurtainTouch"); }, [] { use("DebugWindows/CurtainMeassage"); })}),
                 [] {
                     bool all = true;
                     for (int k = 0; k < 15; ++k)
                         all = use("CurtainTouch/CurtainP" + std::to_string(k)) && all;
                     return all;
                 }});

    // The hidden commands of the key panel.
    const struct {
        int key;
        const char* text;
        const char* name;
    } keys[] = {
        {Qt::Key_T, "t", "prefix T: the touch profile"}, {Qt::Key_P, "p", "prefix P: the pen profile"},
        {Qt::Key_M, "m", "prefix M: camera profile 3"},  {Qt::Key_N, "n", "prefix N: camera profile 4"},
        {Qt::Key_H, "h", "prefix H: camera profile 5"},  {Qt::Key_B, "b", "prefix B: the debug window"},
        {Qt::Key_C, "c", "prefix C: the mounting panel"}, {Qt::Key_O, "o", "prefix O: ready"},
        {Qt::Key_L, "l", "prefix L: the laser-curtain window"},
    };
    for (const auto& k : keys)
        t.push_back({"keys", k.name, {std::string("key:") + k.name}, none, hidden(k.key, k.text)});

    // Plug and unplug.
    t.push_back({"plug", "unplug", {}, none, [] {
                     runKit->device.unplug();
                     return true;
                 }});
    t.push_back({"plug", "plug in", {},
                 until([] { return !runKit->usb.isPlugged(runKit->device.id()) && ui::uiReady.load() == 0; },
                       [] { runKit->device.unplug(); }),
                 [] {
                     runKit->device.replug();
                     return true;
                 }});

    // The flows that end the program.
    t.push_back({"quit", "menu Exit", {"menu:Exit"}, menuHas("Exit"), menu("Exit"), true});
    t.push_back({"quit", "prefix Escape: quit", {"key:prefix Escape"}, none, hidden(Qt::Key_Escape, ""), true});
    t.push_back({"quit", "prefix R: the factory settings", {"key:prefix R"}, none, hidden(Qt::Key_R, "r"), true});
    t.push_back({"quit-panel", "the touch-area editor's reset", {"key:prefix R in the touch-area editor"}, touchAreaOpen(),
                 [] { return editorKey(Qt::Key_section, QStringLiteral("\u00a7")) && editorKey(Qt::Key_R, "r"); }, true});
    t.push_back({"quit", "prefix I: touch and pen on", {"key:prefix I"}, none, hidden(Qt::Key_I, "i"), true});
    t.push_back({"quit", "prefix U: touch and pen off", {"key:prefix U"}, none, hidden(Qt::Key_U, "u"), true});
    return t;
}

bool covered(const std::vector<Flow>& table, const std::string& id)
{
    for (const Flow& f : table)
        for (const std::string& c : f.covers)
            if (c == id || (!c.empty() && c.back() == '*' && id.compare(0, c.size() - 1, c, 0, c.size() - 1) == 0))
                return true;
    return false;
}

// ---- The walk --------------------------------------------------------------------------------

std::string hex(const platform::HidReport& r, int n)
{
    std::string s;
    char b[4];
    for (int i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02x" : "%02x", r[static_cast<std::size_t>(i)]);
        s += b;
    }
    return s;
}

// The program's own callers of a write, innermost first: the frames of the setup program
// above the command transport's own.
std::string programCallers(const std::vector<std::string>& callers)
{
    static const char* const transport[] = {"EventGeneratorVQ3::sendOutputBuffer", "EventGeneratorVQ3::doFlashCommandFromOutputBuffer",
                                            "EventGeneratorVQ3::MCUcommand", "EventGeneratorVQ3::UpdataCommandCode",
                                            "EventGeneratorVQ3::command_dataBytes", "tessivane::commands::send("};
    std::string out;
    int n = 0;
    for (const std::string& frame : callers) {
        if (frame.find("tessivane::") == std::string::npos || frame.find("testing::") != std::string::npos ||
            std::any_of(std::begin(transport), std::end(transport),
                        [&](const char* t) { return frame.find(t) != std::string::npos; }))
            continue;
        std::string name = frame.substr(0, frame.find('('));
        if (name.size() > 100)
            name = name.substr(0, 100) + "...";
        out += (n ? " <- " : "") + name;
        if (++n == 7)
            break;
    }
    return out.empty() ? "(no program frame)" : out;
}

struct FlowResult {
    std::string name;
    e2e::MainLoopWatch::Hold hold;
    // The commands written on the interface thread, by their callers: the count and the first.
    std::map<std::string, std::pair<int, std::string>> onInterfaceThread;
    int interfaceThreadCommands = 0;
    std::string note;   // what else went wrong (the control is missing, it did not come back ...)
};

class Walk {
public:
    Walk(e2e::SetupRun& kit, Fault fault, std::vector<Flow> flows, std::vector<Flow> table)
        : kit_(kit), fault_(fault), flows_(std::move(flows)), table_(std::move(table))
    {
    }

    void start()
    {
        watch_.start();
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(50);
        stage_.start();
    }
    bool finished() const { return finished_; }
    bool passed() const { return finished_ && failures_ == 0; }

private:
    enum class Stage { Settle, Prepare, Act, Observe, Recover, Done };

    void setFault(bool on)
    {
        auto& d = kit_.device;
        switch (fault_) {
        case Fault::Healthy: break;
        case Fault::Silent: d.setSilent(on); break;
        case Fault::Garbage: d.setGarbageReplies(on); break;
        case Fault::Late: d.setReplyDelay(on ? std::chrono::milliseconds(85) : std::chrono::milliseconds(0)); break;
        }
    }

    std::size_t writeCount() { return kit_.device.hid().writeCount(); }
    // No command written for ms.
    bool quietFor(qint64 ms)
    {
        const std::size_t now = writeCount();
        if (now != lastWrites_) {
            lastWrites_ = now;
            sinceWrite_.start();
        }
        return sinceWrite_.isValid() && sinceWrite_.elapsed() >= ms;
    }
    void go(Stage s)
    {
        current_ = s;
        stage_.start();
    }
    const Flow& flow() const { return flows_[next_]; }
    std::string phaseName() const { return flow().name; }

    void noteSeen()
    {
        for (const auto& id : controlsShownByWindows())
            seen_.insert(id);
        for (const auto& id : menuEntriesShown())
            seen_.insert(id);
    }

    bool settled()
    {
        return e2e::deviceReady() && !calibrationWindow() && windowsLeftOpen().empty() && ui::popupCode.load() == 0 &&
               quietFor(1000);
    }

    // What keeps the program from being settled.
    std::string unsettled()
    {
        std::string why;
        const auto add = [&why](const std::string& what) { why += (why.empty() ? "" : ", ") + what; };
        if (!e2e::deviceReady())
            add("not ready (uiReady " + std::to_string(ui::uiReady.load()) + ", profileLoaded " +
                std::to_string(ui::profileLoaded.load()) + ")");
        if (calibrationWindow())
            add("the calibration window is up");
        for (QWidget* w : windowsLeftOpen())
            add(w->objectName().toStdString() + " is up");
        if (ui::popupCode.load() != 0)
            add("popup code " + std::to_string(ui::popupCode.load()));
        if (!quietFor(1000)) {
            const auto writes = kit_.device.hid().writes();
            std::string last;
            for (std::size_t i = writes.size() > 3 ? writes.size() - 3 : 0; i < writes.size(); ++i)
                last += (last.empty() ? "" : ", ") + hex(writes[i], 4);
            add("commands are being written (the last: " + last + ")");
        }
        return why;
    }

    // Closes what a flow left open, the way the user closes it, with the kit healthy.
    void closeWhatIsOpen()
    {
        QuillrayVQ3Controller* c = controller();
        if (!c)
            return;
        if (QWidget* w = calibrationWindow()) {
            pressKey(*w, Qt::Key_Escape);
            return;
        }
        if (ui::minimizedUI.load() == 1)
            c->openMaxUI_SW();
        for (QWidget* w : windowsLeftOpen())
            c->closeByEscape(*w);
        if (ui::popupCode.load() != 0 && !shown("InfoWindow"))
            ui::popupCode = 0;
    }

    void poll()
    {
        if (current_ == Stage::Done)
            return;
        if (next_ >= flows_.size()) {
            finish();
            return;
        }
        const qint64 factor = testsupport::timeFactor();
        switch (current_) {
        case Stage::Settle:
            if (settle()) {
                noteSeen();
                watch_.phase("prepare: " + phaseName());
                go(Stage::Prepare);
            }
            break;
        case Stage::Prepare:
            if (flow().prepare()) {
                noteSeen();
                // The preparation's own device work ends first.
                if (!quietFor(800))
                    break;
                go(Stage::Act);
                poll();
            } else if (stage_.elapsed() > 30000 * factor) {
                note("what the flow starts from did not come up");
                fail();
                go(Stage::Recover);
            }
            break;
        case Stage::Act: {
            result_ = FlowResult{flow().name, {}, {}, 0, result_.note};
            mark_ = writeCount();
            setFault(true);
            watch_.phase(phaseName());
            if (!flow().act()) {
                note("its control is not there");
                fail();
            }
            go(Stage::Observe);
            break;
        }
        case Stage::Observe: {
            // The device work the flow started has had its time: no command for 1.5 s (a kit
            // that does not answer is asked again and again), or 12 s in all.
            if ((stage_.elapsed() > 2000 && quietFor(1500)) || stage_.elapsed() > 12000 * factor) {
                watch_.phase("recovery after " + phaseName());
                collect();
                setFault(false);
                go(Stage::Recover);
            }
            break;
        }
        case Stage::Recover:
            // What the flow left open is closed, and the device is idle again, before the
            // flow's line: a flow after which the program does not come back says so.
            if (settle()) {
                report();
                ++next_;
                go(Stage::Settle);
            }
            break;
        case Stage::Done: break;
        }
    }

    // Polled: true once the program rests with the kit healthy (or it was given up on, which
    // the flow's line says).
    bool settle()
    {
        const qint64 factor = testsupport::timeFactor();
        if (!kit_.usb.isPlugged(kit_.device.id()))
            kit_.device.replug();
        kit_.cameras.failOpen(cameraId, false);
        if (settled()) {
            replugged_ = false;
            return true;
        }
        if (stage_.elapsed() > 15000 * factor && !replugged_) {
            // The user's last resort: the kit is plugged in again.
            note("the program did not come back (" + unsettled() + "), so the kit was plugged in again");
            kit_.device.unplug();
            replugged_ = true;
        } else if (stage_.elapsed() > 40000 * factor) {
            note("the program did not come back (" + unsettled() + ")");
            fail();
            replugged_ = false;
            return true;
        } else if (stage_.elapsed() > 2000 && (!sinceClose_.isValid() || sinceClose_.elapsed() > 2000)) {
            closeWhatIsOpen();
            sinceClose_.start();
        }
        return false;
    }

    void note(const std::string& what)
    {
        if (!result_.note.empty())
            result_.note += "; ";
        result_.note += what;
    }
    void fail() { ++failures_; }

    void collect()
    {
        result_.hold = watch_.worst(phaseName());
        const auto origins = kit_.device.hid().writeOrigins();
        const auto writes = kit_.device.hid().writes();
        for (std::size_t i = mark_; i < origins.size() && i < writes.size(); ++i) {
            if (!origins[i].interfaceThread)
                continue;
            ++result_.interfaceThreadCommands;
            auto& entry = result_.onInterfaceThread[programCallers(origins[i].callers)];
            if (entry.first++ == 0)
                entry.second = hex(writes[i], 4);
        }
    }

    void report()
    {
        const char* faultName = fault_ == Fault::Silent ? "silent" : fault_ == Fault::Garbage ? "garbage"
                                : fault_ == Fault::Late ? "late" : "healthy";
        const qint64 held = result_.hold.held();
        const bool holdOk = held < e2e::longestHoldMs();
        const bool threadOk = result_.interfaceThreadCommands == 0;
        const bool leftover = knownLeftover(faultName, result_.name);
        const bool ok = holdOk && threadOk && result_.note.empty();
        if ((!holdOk || !threadOk) && !leftover)
            fail();
        const char* verdict = ok ? (leftover ? "ok (listed as a leftover: take it off the list)" : "ok")
                                 : leftover && result_.note.empty() ? "FAILED (a known leftover)" : "FAILED";
        std::printf("FLOW %s [%s]: %s, main loop held %lld ms (%lld ms in all, less %lld ms waiting for a processor), "
                    "%d commands on the interface thread%s%s\n",
                    result_.name.c_str(), faultName, verdict,
                    static_cast<long long>(held), static_cast<long long>(result_.hold.ms),
                    static_cast<long long>(result_.hold.waitedMs), result_.interfaceThreadCommands,
                    result_.note.empty() ? "" : ": ", result_.note.c_str());
        for (const auto& [callers, entry] : result_.onInterfaceThread)
            std::printf("    %d x (first %s) from %s\n", entry.first, entry.second.c_str(), callers.c_str());
        std::fflush(stdout);
        result_ = {};
    }

    void finish()
    {
        current_ = Stage::Done;
        timer_.stop();
        noteSeen();
        std::vector<std::string> missing;
        for (const std::string& id : seen_)
            if (!covered(table_, id))
                missing.push_back(id);
        for (const std::string& id : missing)
            std::printf("NO FLOW for %s\n", id.c_str());
        if (!missing.empty()) {
            std::fprintf(stderr, "FAIL: %zu controls or menu entries have no flow in the walk\n", missing.size());
            fail();
        }
        std::printf("%d of %zu flows failed\n", failures_, flows_.size());
        std::fflush(stdout);
        finished_ = true;
        if (QCoreApplication::instance())
            QCoreApplication::exit(failures_ == 0 ? 0 : 3);
    }

public:
    // After the event loop has ended: a flow that ends the program is done once it has
    // (answers whether it passed); the end in any other stage or flow fails the walk.
    bool programEnded()
    {
        if (finished_)
            return passed();
        if (next_ >= flows_.size() || !flow().ends || current_ != Stage::Observe) {
            std::fprintf(stderr, "FAIL: the program ended before the walk did\n");
            return false;
        }
        watch_.phase("the end");
        collect();
        report();
        ++next_;
        finish();
        return passed();
    }

private:
    e2e::SetupRun& kit_;
    Fault fault_;
    std::vector<Flow> flows_;
    std::vector<Flow> table_;
    e2e::MainLoopWatch watch_;
    QTimer timer_;
    QElapsedTimer stage_, sinceWrite_, sinceClose_;
    Stage current_ = Stage::Settle;
    std::size_t next_ = 0;
    std::size_t mark_ = 0;
    std::size_t lastWrites_ = 0;
    FlowResult result_;
    std::set<std::string> seen_;
    int failures_ = 0;
    bool finished_ = false;
    bool replugged_ = false;
};

// The edition a group runs on: the settings panel's groups on a panel edition with a camera,
// the status menu's (and the ends, whose Exit is in that menu) on the build's first edition,
// which has no panel.
e2e::SetupRunOptions optionsFor(const std::string& group)
{
    if (group == "menu" || group == "quit")
        return {.camera = true, .ownDataFolder = true};
    return {.productId = 0x0108, .edition = 8, .camera = true, .ownDataFolder = true};
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<Flow> table = flowTable();
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "list") {
        for (const Flow& f : table)
            std::printf("%s: %s\n", f.group.c_str(), f.name.c_str());
        return 0;
    }
    const std::map<std::string, Fault> faults{
        {"healthy", Fault::Healthy}, {"silent", Fault::Silent}, {"garbage", Fault::Garbage}, {"late", Fault::Late}};
    if (argc < 3 || !faults.count(mode)) {
        std::fprintf(stderr, "usage: %s silent|garbage|late|healthy GROUP [FLOW] | list\n", argv[0]);
        return 2;
    }
    const std::string group = argv[2];
    std::vector<Flow> flows;
    for (const Flow& f : table)
        if (f.group == group && (argc < 4 || f.name == argv[3]))
            flows.push_back(f);
    if (flows.empty()) {
        std::fprintf(stderr, "FAIL: no flow in group %s\n", group.c_str());
        return 2;
    }

    e2e::SetupRun kit(optionsFor(group));
    if (!kit.ready())
        return 2;
    runKit = &kit;
    cameraId = kit.cameras.add({.name = "Tessivane Camera",
                                .source = [](int w, int h) { return platform::testing::solidFrame(w, h, 8, 8, 8); },
                                .sizes = {}});
    if (group != "menu" && group != "quit") {
        kit.device.setFpgaMain(2);
        kit.device.setSensorSize(640, 480);
    }
    Walk walk(kit, faults.at(mode), flows, table);
    e2e::XTestKeyboard keyboard;
    // Every flow is on its way in a few seconds; a flow that holds the main loop for minutes
    // shows as such in its line, not as a time-out of the run.
    const int status = kit.run(1, argv, [&] { walk.start(); }, keyboard.ok());
    if (!walk.programEnded())
        return 3;
    // A flow that ends the program ends it with the status it asks for.
    return group.rfind("quit", 0) == 0 ? 0 : status;
}
