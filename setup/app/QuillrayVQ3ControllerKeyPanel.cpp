// The key panel: made at each device arrival, it takes the keys. Escape closes the popup; the
// prefix and one command key run a hidden maintenance command. The windows without controls of
// their own that take keys (a popup without buttons, the camera window) reach the same decoder.
// A window with such controls (buttons, sliders, fields) keeps its keys: Escape closes that
// window alone and hands the keys back to the key panel, and no key typed there runs a hidden
// command. Text typed into a field and the keys of the touch-area editor are never decoded.
#include "setup/app/QuillrayVQ3Controller.h"
#include "setup/app/CeilingFrontPanel.h"

#include "setup/app/AboutWindows.h"
#include "setup/app/ControllerState.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/MainCkey.h"
#include "setup/app/PreviewPanel.h"
#include "setup/app/TouchAreaWindows.h"
#include "setup/calibration/MaskEditorState.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/SetupDefaults.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/ProgramExit.h"

namespace tessivane {

void QuillrayVQ3Controller::installKeyFilter()
{
    if (keyFilter_)
        return;
    std::weak_ptr<QuillrayVQ3Controller> self = weak_from_this();
    keyFilter_ = std::make_unique<KeyPanelFilter>(
        [self] {
            std::vector<QWidget*> windows;
            if (auto c = self.lock()) {
                windows = c->allWindows();
                if (c->keyPanel_)
                    windows.push_back(c->keyPanel_.get());
            }
            return windows;
        },
        [self](QWidget& window, QWidget& receiver, int key) {
            auto c = self.lock();
            if (!c)
                return;
            // While the touch-area editor is up, its keys are its own.
            if (QWidget* editor = calib::maskEditorWindows().maskEditorPanel;
                editor && editor->isVisible() && (&receiver == editor || editor->isAncestorOf(&receiver)))
                return;
            // A window with controls of its own: Escape closes it, nothing else is decoded.
            if (&window != c->keyPanel_.get() && hasKeyControls(window)) {
                if (key == Qt::Key_Escape)
                    c->closeByEscape(window);
                return;
            }
            // Without a key panel (no device) only the popup's own Escape counts.
            if (c->keyPanel_)
                c->keyDown(key);
            else if (&window == c->InfoWindow_.get() && key == Qt::Key_Escape)
                c->offInfoWindow();
        });
}

void QuillrayVQ3Controller::mainWin()
{
    installKeyFilter();
    const QRect screen = ui::snapshot().uiScreen;
    // A new panel each time; the old one goes.
    keyPanel_ = std::make_unique<MainCkey>(screen);
    keyPanel_->setIgnoresMouseEvents(false);
    auto& stack = platform::WindowStack::shared();
    stack.setLevel(*keyPanel_, platform::WindowLevel::Cursor);
    stack.orderFront(*keyPanel_);
    keyPanel_->activateWindow();
    keyPanel_->setFocus();
}

void QuillrayVQ3Controller::closeByEscape(QWidget& window)
{
    if (&window == InfoWindow_.get()) {
        // The popup alone: the settings panel it replaced comes back.
        orderOut(InfoWindow_.get());
        ui::popupCode = 0;
        ui::uiReady = 1;
        Win_deminiaturize();
    } else if (&window == TouchAreaWindows_.get()) {
        // As the editor's own Escape: the window closed, the camera back to normal.
        offTouchAreaWindows();
        runDeviceWork([] { deviceLink().closeTouchPriview(0); });
    } else if (&window == CeilingFrontPanel_.get()) {
        // The mounting panel alone; over the touch-area editor the editor keeps the keys.
        if (closeMountingPanel())
            return;
    } else if (&window == PreviewPanel_.get()) {
        ExitPreview();
    } else if (&window == AboutWindows_.get()) {
        aboutexit();
    } else {
        orderOut(&window);
    }
    if (keyPanel_ && keyPanel_->isVisible()) {
        keyPanel_->activateWindow();
        keyPanel_->setFocus();
    }
}

void QuillrayVQ3Controller::LightPanelFrame()
{
    if (keyPanel_)
        keyPanel_->setIgnoresMouseEvents(true);
}

void QuillrayVQ3Controller::keyDown(int qtKey)
{
    int armed = ui::prefixArmed.load();
    const KeyOutcome out = tessivane::keyDown(qtKey, armed, ui::uiReady.load());
    ui::prefixArmed = armed;
    // The quit command: the end begins before Escape's own action, which then closes the
    // windows but sends the device nothing (no camera profile is loaded on the way out).
    if (out.command == KeyCommand::Quit)
        beginProgramEnd();
    if (out.closePopup)
        offInfoWindow();
    switch (out.command) {
    case KeyCommand::None: break;
    case KeyCommand::Quit: platform::exitProgram(0, "Quit from the key panel."); break;
    case KeyCommand::CameraProfile:
        onDevice([argument = out.argument] { deviceLink().closeTouchPriview(argument); });
        break;
    case KeyCommand::DebugWindow:
        ui::debugWindowEnabled = 1;
        Dwindow();
        break;
    case KeyCommand::MountingPanel: CeilingFrontPanel(); break;
    case KeyCommand::TouchAndPen: touchAndPen(out.argument); break;
    case KeyCommand::Ready:
        ui::uiReady = 1;
        // The status menu's items follow the ready state.
        setStatusMenu();
        break;
    case KeyCommand::LaserCurtainWindow: ItemLaserWindows(); break;
    case KeyCommand::FactoryReset:
        WrideStandDefautlts("Touch Sensitivity", 3);
        // The commands go from the device thread; the program ends on the main thread after.
        onDevice([this] {
            auto& l = deviceLink();
            l.SaveActiveSetting(2);
            l.SaveActiveSetting(1);
            l.ResetUSBDriver();
            onMain([] { platform::exitProgram(0, "Factory settings restored from the key panel."); });
        });
        break;
    }
}

} // namespace tessivane
