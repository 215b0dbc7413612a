// The controller's About window, the settings panel's window actions (the small window, close,
// the installer notice), the projector's input buttons and the trouble-shooting viewer's
// exposure step.
#include "setup/app/QuillrayVQ3Controller.h"

#include "setup/app/AboutWindows.h"
#include "setup/app/ControllerState.h"
#include "setup/app/LanguageWindow.h"
#include "setup/app/LightPanel.h"
#include "setup/app/PanelLayout.h"
#include "setup/app/PreviewPanel.h"
#include "setup/app/SetupTexts.h"
#include "setup/app/TouchAreaWindows.h"
#include "setup/app/minUI.h"
#include "setup/device/EditionConfig.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3ProjectorSwitch.h"
#include "setup/device/SetupDefaults.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/MainThread.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

namespace tessivane {

namespace {

// The length is passed along, so the view need not end in a null character; the bytes are decoded
// as UTF-8.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Lowercase digits without prefix or padding: 2748 gives "abc". A negative value comes out as its
// unsigned bit pattern, which still fits the buffer.
std::string hex(int value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<unsigned>(value));
    return buffer;
}

// A control's new size; its origin (the bottom left) stays, moved by dx.
void resizeKeepingOrigin(SetupWindow& window, const char* name, float width, float height, float dx = 0)
{
    auto* control = window.control<QWidget>(name);
    if (!control)
        return;
    const QRect r = control->geometry();
    // Qt measures y downwards from the top, while the rectangle given to place() starts from the
    // bottom edge. In a window 300 high, a control at y 200 and 30 high has its bottom at 70; made
    // 20 high it keeps that 70, and its top edge moves instead.
    const float bottom = float(window.height() - r.y() - r.height());
    window.place(name, platform::makeRect(float(r.x()) + dx, bottom, width, height));
}

// The trouble-shooting viewer's step as typed: its integer value, brought within 1 to 7 (the
// device takes it, and 16 times it on older models, in one byte).
int typedStep(const QLineEdit* field)
{
    // Empty or non-numeric text converts to 0, as does a missing field, so each of these ends as
    // step 1; a typed "12" ends as 7.
    const int typed = field ? field->text().trimmed().toInt() : 0;
    return std::clamp(typed, 1, 7);
}

} // namespace

// ---- About ---------------------------------------------------------------------------------

std::string QuillrayVQ3Controller::aboutFirmwareLine(const std::array<int, 64>& r)
{
    const std::string m = " M:" + std::to_string(r[7]) + "." + std::to_string(r[6]) + "." + std::to_string(r[5]) +
                          "." + std::to_string(r[4]);
    // The last part is padded to two digits: r[9] = 2 gives "2.05" with r[8] = 5 and "2.12" with
    // r[8] = 12.
    const std::string f =
        " F:" + std::to_string(r[9]) + (r[8] < 10 ? ".0" : ".") + std::to_string(r[8]);
    return " " + m + "  " + f;
}

std::string QuillrayVQ3Controller::aboutModelLine()
{
    const int edition = ui::editionIndex.load();
    const std::string v = ui::editionLists()->textAt("VQversions", edition);
    const std::string pid = "      PID : 0x" + hex(ui::devicePid.load());
    // The letter and the "QF" mark below apply only to hardware variant 0 with a panel mode other
    // than 0; otherwise the line is just the edition's text and the PID.
    if (ui::panelMode.load() == 0 || ui::hardwareVariant.load() != 0)
        return " " + v + pid;
    // ReadtouchAndPen answers the stored choice only; it sends nothing.
    const bool touchAndPen = ReadtouchAndPen() != 0;
    const bool lcd = ui::lcdProjectorFlag.load() == 1;
    const bool jx = ui::curtainTypeCode.load() == 0xC0;
    // Curtain type 0xC0 puts J first, any other type Z. The LCD flag then picks the other letter,
    // but only with touch and pen: 0xC0 gives J without the flag and Z with it. Without touch and
    // pen the flag is ignored and "QF" follows the edition's text.
    const char* first = jx ? " J" : " Z";
    const char* second = jx ? " Z" : " J";
    if (!touchAndPen)
        return " " + std::string(first) + v + " QF" + pid;
    return " " + std::string(lcd ? second : first) + v + pid;
}

void QuillrayVQ3Controller::about()
{
    if (!AboutWindows_)
        return;
    // 1. A fresh read when the device is ready (on the device thread; the window opens once
    // the read has ended); else the last one.
    if (ui::uiReady.load() == 1) {
        onDevice([this] {
            const auto record = deviceLink().GetFWVersion();
            // An unanswered read leaves the record of the last one.
            if (deviceLink().lastCommandAccepted())
                ui::with([&](ui::Tables& t) { t.firmwareVersionRecord = record; });
            // Posted after an unanswered read as well, so the window opens either way. Widgets
            // belong to the main thread, hence the way back from the device thread.
            onMain([this] { showAbout(); });
        });
        return;
    }
    showAbout();
}

void QuillrayVQ3Controller::showAbout()
{
    // Tested again because, after a device read, this runs later than the test in about().
    if (!AboutWindows_)
        return;
    const auto record = ui::snapshot().firmwareVersionRecord;
    AboutWindows& w = *AboutWindows_;
    // 2-6.
    if (auto* ok = w.control<QWidget>("AboutInExit"))
        applyTitle(*ok, setFontColor(Qt::AlignCenter, 14, Qt::white, qs(localizedText(texts::OK))));
    const auto setText = [&](const char* name, const std::string& text) {
        if (auto* field = w.control<QLabel>(name))
            field->setText(qs(text));
    };
    setText("About5TextField", "");
    setText("About6TextField", "");
    setText("About7TextField", aboutModelLine());
    setText("About8TextField", aboutFirmwareLine(record));
    setText("About1TextField", localizedText(texts::Version));
    setText("About2TextField", localizedText(texts::Firmware));
    // 7. Once per run.
    if (ui::aboutLayoutDone.load() == 0) {
        const int edition = ui::editionIndex.load();
        if (auto* driver = w.control<QLabel>("About3TextField")) {
            const bool shown = edition == 17 || edition == 18;
            driver->setText(shown ? QStringLiteral("VQDriver15") : QString());
            driver->setVisible(shown);
        }
        resizeKeepingOrigin(w, "AboutInExit", 72, 30);
        resizeKeepingOrigin(w, "About1TextField", 220, 20);
        // The shift starts from the control's current place, so a second pass would move it again:
        // x 100 becomes 70, then 40. The counter raised at the end of this block prevents that.
        resizeKeepingOrigin(w, "About7TextField", 200, 20, -30);
        resizeKeepingOrigin(w, "About2TextField", 200, 20);
        resizeKeepingOrigin(w, "About8TextField", 200, 20, -30);
        resizeKeepingOrigin(w, "About3TextField", 250, 20);
        resizeKeepingOrigin(w, "About5TextField", 90, 20);
        resizeKeepingOrigin(w, "About6TextField", 90, 20);
        ++ui::aboutLayoutDone;
    }
    // 8.
    platform::WindowStack::shared().orderFront(w);
}

void QuillrayVQ3Controller::aboutexit()
{
    orderOut(AboutWindows_.get());
    SW_control(true);
}

// ---- Window actions ------------------------------------------------------------------------

void QuillrayVQ3Controller::Win_minimize()
{
    if (ui::panelMode.load() == 0 || !minUI_)
        return;
    // This hides the panel as well, so it has to come after the test above: without a small window
    // to show, the user would be left with neither.
    win_close_r_exit();
    auto& stack = platform::WindowStack::shared();
    stack.setLevel(*minUI_, platform::WindowLevel::ScreenSaver);
    minUI_->setBackgroundColour(QColor::fromRgbF(1, 1, 0, 0.5f));
    minUI_->setMovableByBackground(true);
    minUI_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    stack.orderFront(*minUI_);
    minUI_->activateWindow();
    ui::minimizedUI = 1;
    setStatusMenu();
}

// Brings back the panel only. The preview, the language window and the About window that
// Win_minimize closed stay closed.
void QuillrayVQ3Controller::openMaxUI_SW()
{
    if (LightPanel_)
        platform::WindowStack::shared().orderFront(*LightPanel_);
    orderOut(minUI_.get());
    ui::minimizedUI = 0;
    setStatusMenu();
}

// Unlike Win_minimize, this leaves the preview, the other windows and the minimizedUI flag as they
// are.
void QuillrayVQ3Controller::panel_minimize() { orderOut(LightPanel_.get()); }

void QuillrayVQ3Controller::Win_deminiaturize()
{
    if (ui::panelMode.load() != 0 && LightPanel_)
        platform::WindowStack::shared().orderFront(*LightPanel_);
}

// The small window is not among those hidden, so Win_minimize can call this just before showing
// it.
void QuillrayVQ3Controller::win_close_r_exit()
{
    if (ui::cameraOpen.load() != 0)
        invokePreview(0);
    orderOut(LanguageWindow_.get());
    orderOut(AboutWindows_.get());
    orderOut(LightPanel_.get());
}

void QuillrayVQ3Controller::systemsetting() { TmessageInfo(7, 0, 0); }

// ---- Input sources -------------------------------------------------------------------------

void QuillrayVQ3Controller::selectInput(int switchInput, int projectorSource, bool needsReady)
{
    if (needsReady && ui::uiReady.load() != 1)
        return;
    // Looked up before posting and captured by value, so the queued work uses the edition in force
    // at the click. It decides which of the two numbers is sent: HDM1_SW sends 1 through
    // initProject or 3 through Projector_source_select.
    const bool inputSwitch = ui::editionLists()->boolAt("HDMI2JXProjector", ui::editionIndex.load());
    onDevice([switchInput, projectorSource, inputSwitch] {
        if (inputSwitch)
            projector::initProject(deviceLink(), switchInput);
        else
            deviceLink().Projector_source_select(projectorSource);
    });
}

void QuillrayVQ3Controller::HDM1_SW() { selectInput(1, 3, true); }
void QuillrayVQ3Controller::HDM2_SW() { selectInput(2, 4, true); }
void QuillrayVQ3Controller::VGA1_SW() { selectInput(3, 1, true); }
void QuillrayVQ3Controller::VGA2_SW() { selectInput(4, 2, true); }
// Shares switch input 2 with HDM2_SW and differs only in the projector source, 5 instead of 4. It
// is also the one button that does not wait for uiReady.
void QuillrayVQ3Controller::Source_HDMI3() { selectInput(2, 5, false); }

// ---- The trouble-shooting viewer -----------------------------------------------------------

void QuillrayVQ3Controller::TroubleshootingViewer()
{
    // The viewer's opening shows the indicator until its picture is up.
    if (ui::uiReady.load() == 1)
        PviewWindow(0);
}

// The device part of an exposure step: on the device thread.
void QuillrayVQ3Controller::applyExposureStep(int v)
{
    // On the main thread the step is only queued and the call returns at once, so the callers
    // update the field and the stored value without waiting for the device.
    if (platform::isMainThread()) {
        runDeviceWork([this, v] { applyExposureStep(v); });
        return;
    }
    auto& l = deviceLink();
    if (!newerModel()) {
        // Steps 1 to 7 become 16 to 112 here, which is why the step must be limited before it
        // arrives.
        l.UpdatePhotoMode(0xF1, 1, 1, 16 * v);
        return;
    }
    switch (ui::hardwareVariant.load()) {
    case 1:
    case 3:
    case 5: chackCloseVideo(v); break;
    case 0: l.UpdatePhotoMode(0xF1, 1, v, v); break;
    default:
        // The remaining variants pair the step with the stored preview exposure, where variant 0
        // sends the step twice.
        l.UpdatePhotoMode(0xF1, 1, ui::previewPhotoExposure.load(), v);
        break;
    }
}

// The exposure field of the window the control is in: the viewer's or the touch-area
// window's (the viewer's when the control is in neither).
QLineEdit* QuillrayVQ3Controller::exposureField(const QObject* sender) const
{
    const QWidget* control = qobject_cast<const QWidget*>(sender);
    const QWidget* window = control ? control->window() : nullptr;
    // The pointer is tested first because a sender that is no widget leaves window null, which
    // would otherwise equal an absent touch-area window and lead to a null dereference.
    if (TouchAreaWindows_ && window == TouchAreaWindows_.get())
        return TouchAreaWindows_->control<QLineEdit>("Photo2Exposure");
    return PreviewPanel_ ? PreviewPanel_->control<QLineEdit>("Photo2Exposure") : nullptr;
}

void QuillrayVQ3Controller::Photo2ExposureAdj(const QObject* sender)
{
    QLineEdit* field = exposureField(sender);
    const int v = typedStep(field);
    // Written back so that the user sees the step really used, for example 7 after typing 12.
    if (field)
        field->setText(QString::number(v));
    applyExposureStep(v);
    WrideStandDefautlts("Trouble-shooting Viewer", v);
}

// Counts from the text now in the field, so a number typed but not yet applied is the starting
// point.
void QuillrayVQ3Controller::stepExposure(int delta, const QObject* sender)
{
    QLineEdit* field = exposureField(sender);
    int v = typedStep(field);
    // At either end nothing is sent: from 7 a step up would give 8, so v stays 7 and only the
    // field and the stored value are written again.
    if (const int next = v + delta; next >= 1 && next <= 7) {
        v = next;
        applyExposureStep(v);
    }
    if (field)
        field->setText(QString::number(v));
    WrideStandDefautlts("Trouble-shooting Viewer", v);
}

void QuillrayVQ3Controller::Photo2ExposureAdj_dark32(const QObject* sender) { stepExposure(-1, sender); }
void QuillrayVQ3Controller::Photo2ExposureAdj_light32(const QObject* sender) { stepExposure(+1, sender); }

// On the device thread (posted there when asked on the interface thread).
void QuillrayVQ3Controller::photoView(int v)
{
    if (platform::isMainThread()) {
        runDeviceWork([this, v] { photoView(v); });
        return;
    }
    auto& l = deviceLink();
    l.UpdatePhotoMode(0xF1, 1, ui::previewPhotoExposure.load(), v);
    l.UpdateExposureTime(0x11, 512);
    // Rises by 64 a step, from 512 at step 1 to 896 at step 7, while the exposure time above stays
    // fixed. The step is not limited here, so callers must pass one in range.
    l.ADGAGC(0x21, 64 * v + 448);
}

} // namespace tessivane
