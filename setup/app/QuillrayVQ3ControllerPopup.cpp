// The message popup and the guided setup on it: the popup filled per code (PopupTable), its OK
// and Cancel/Exit by `popupCode`, Escape, and the instruction text the device link forwards.
#include "setup/app/QuillrayVQ3Controller.h"

#include "setup/app/CameraWindow.h"
#include "setup/app/ControllerState.h"
#include "setup/app/InfoWindow.h"
#include "setup/app/Laseritem.h"
#include "setup/app/LightPanel.h"
#include "setup/app/PopupTable.h"
#include "setup/app/PreviewPanel.h"
#include "setup/app/SetupTexts.h"
#include "setup/calibration/UvcAnalysisState.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/SetupDefaults.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"

#include <QLabel>
#include <QPushButton>

#include <cstdio>

namespace tessivane {

namespace {

// Equals 0xF1, the value the preview code gives its own constant of this name.
constexpr int kPhotoModeWrite = 241;
const QString kOk = QStringLiteral("InfoOKButton");
const QString kCancel = QStringLiteral("InfoCancelButton");
const QString kIcon = QStringLiteral("icon_popup_warning1");
const QString kText1 = QStringLiteral("Info1TextField");
const QString kText2 = QStringLiteral("Info2TextField");

// The length is passed along because a string_view need not end in a null character.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Rounds to a whole number without decimals or grouping, so 1920.0 becomes "1920". A text longer
// than the buffer would be cut, not overrun it.
QString number(double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.0f", v);
    return QString::fromLatin1(buffer);
}

} // namespace

// Runs before every popup but takes effect once, on the first call that finds the window. Until
// then the flag stays false, so a later call can still do the wiring.
void QuillrayVQ3Controller::wirePopup()
{
    if (popupWired_ || !InfoWindow_)
        return;
    popupWired_ = true;
    // The window's actions hold the controller only weakly: they don't keep it alive, and a click
    // after it has gone does nothing.
    std::weak_ptr<QuillrayVQ3Controller> self = weak_from_this();
    InfoWindow_->okAction = [self] {
        if (auto c = self.lock())
            c->InfoOk();
    };
    InfoWindow_->exitAction = [self] {
        if (auto c = self.lock())
            c->InfoExit();
    };
    installKeyFilter();
}

// Every popup starts from the same reset layout, then takes what its code's row changes, and is
// shown last. `a` and `b` matter only to the two resolution formats of the second text; other
// codes ignore them.
void QuillrayVQ3Controller::TmessageInfo(int code, double a, double b)
{
    // Widgets may be touched only on the main thread, so a call from elsewhere hands itself over
    // with the same arguments. On its second entry this test fails and the work goes on.
    if (!platform::isMainThread()) {
        onMain([this, code, a, b] { TmessageInfo(code, a, b); });
        return;
    }
    if (!InfoWindow_)
        return;
    wirePopup();
    InfoWindow& w = *InfoWindow_;
    const auto& reset = popup::resetLayout;
    // A text marked `asIs` is shown literally; any other is a key looked up in the current
    // language.
    const auto translated = [this](const popup::Text& t) { return t.asIs ? qs(t.key) : qs(localizedText(t.key)); };
    // An empty key gives an empty title instead of a lookup, and a button the window lacks is
    // skipped.
    const auto title = [&](const QString& button, const popup::Text& t, double size) {
        if (auto* control = w.control<QWidget>(button))
            applyTitle(*control, setFontColor(Qt::AlignCenter, size, Qt::white, t.key.empty() ? QString() : translated(t)));
    };

    // 1. The reset layout, everything but the icon hidden; the settings panel out.
    orderOut(&w);
    // Rows hold only their differences from this layout. Without the reset, a picture, frame or
    // title from the previous code would remain wherever the new row says nothing.
    w.setPicture(kCancel, qs(reset.cancelImage));
    w.setPicture(kOk, qs(reset.okImage));
    w.setPicture(kIcon, qs(reset.iconImage));
    w.place(kIcon, reset.icon);
    title(kCancel, {reset.cancelTitle}, 14);
    title(kOk, {reset.okTitle}, 14);
    w.place(kOk, reset.ok);
    w.place(kCancel, reset.cancel);
    w.place(kText1, reset.text1);
    for (const QString& name : {kText1, kText2, kOk, kCancel})
        if (auto* control = w.control<QWidget>(name))
            control->hide();
    orderOut(LightPanel_.get());

    // 2. The code's row.
    const popup::Row& row = popup::rowFor(code, ui::hardwareVariant.load());
    // Read once, so that minimising before and after the fill is decided on the same value.
    const bool panelMode = ui::panelMode.load() != 0;
    auto& l = deviceLink();
    if (row.has(popup::MinimiseFirst) && panelMode)
        panel_minimize();
    if (row.has(popup::PhotoModeOffFirst))
        runDeviceWork([this] {
            auto& link = deviceLink();
            link.UpdatePhotoMode(kPhotoModeWrite, 0, 0, 1);
            closePreview();
            link.UpdatePhotoMode(kPhotoModeWrite, 0, 0, 1);
        });
    if (row.has(popup::CancelCamera))
        cancelCameraForPopup();

    if (row.text1Shown) {
        if (row.text1Frame)
            w.place(kText1, *row.text1Frame);
        // With `LinkErrorText` the device link's own message replaces the row's text and is not
        // translated.
        const QString text = row.has(popup::LinkErrorText) ? QString::fromStdString(l.ErrorMessage()) : translated(row.text1);
        if (auto* field = w.control<QLabel>(kText1)) {
            field->setText(text);
            field->show();
        }
    }
    if (row.text2Shown) {
        // Without a frame of its own the second text takes the first one's current frame, so the
        // first must already be placed. `text2Below` overrides even a given frame: a first text at
        // y 120 puts the second at y 95.
        platform::Rect frame = row.text2Frame.value_or(w.frameOf(kText1));
        if (row.text2Below) {
            frame = w.frameOf(kText1);
            frame.origin.y -= 25;
        }
        w.place(kText2, frame);
        QString text;
        switch (row.text2Format) {
        case popup::Format::UnsupportedResolution:
            // With a = 1024 and b = 700 this reads "<1024x700>Unsupported resolution".
            text = "<" + number(a) + "x" + number(b) + ">Unsupported resolution";
            break;
        case popup::Format::ResolutionChange: {
            // The left side comes from the arguments, the right side from the current screen: 1920
            // and 1080 on a 1280 by 720 screen give "<1920x1080----->1280x720>".
            const platform::Size screen = ui::snapshot().uiScreenFrame.size;
            text = "<" + number(a) + "x" + number(b) + "----->" + number(screen.width) + "x" + number(screen.height) + ">";
            break;
        }
        case popup::Format::None: text = translated(row.text2); break;
        }
        if (auto* field = w.control<QLabel>(kText2)) {
            field->setText(text);
            field->show();
        }
    }
    // A button not marked as shown stays hidden from the reset. Otherwise frame, image and title
    // each fall back to the reset value when the row leaves them out.
    const auto fillButton = [&](const QString& name, const popup::Button& button, std::string_view resetTitle) {
        if (!button.shown)
            return;
        if (button.frame)
            w.place(name, *button.frame);
        if (button.startImage) {
            w.setPicture(name, qs(reset.startImage));
            // The start image goes without a title, so the reset title must be cleared here.
            title(name, {}, button.size);
        } else {
            if (!button.image.empty())
                w.setPicture(name, qs(button.image));
            title(name, button.title.key.empty() ? popup::Text{resetTitle} : button.title, button.size);
        }
        if (auto* control = w.control<QWidget>(name))
            control->show();
    };
    fillButton(kOk, row.ok, reset.okTitle);
    fillButton(kCancel, row.cancel, reset.cancelTitle);
    if (!row.icon.empty())
        w.setPicture(kIcon, qs(row.icon));

    if (row.has(popup::StoreStartModeIdle))
        WrideStandDefautlts("StartMode", 0);
    if (row.has(popup::CountProcessing))
        ++ui::processingPopupCount;
    if (row.has(popup::CountResolution))
        ++ui::resolutionPopupCount;
    if (row.has(popup::StopMonitor))
        ui::monitorStopFlag = 1;
    if (row.has(popup::MinimiseAfter) && panelMode)
        panel_minimize();

    // 3.
    ui::popupCode = code;
    w.shownCode = code;
    // Code 0 shows nothing: the window was taken out at the start and stays out, and the interface
    // is marked ready.
    if (code == 0) {
        ui::uiReady = 1;
        return;
    }
    platform::WindowStack::shared().orderFront(w);
    w.activateWindow();
}

// Everything that uses the camera or the device's calibration path stops: the windows now,
// the device on the device thread; the calibration windows close once the device is back.
void QuillrayVQ3Controller::cancelCameraForPopup()
{
    orderOut(CameraWindow_.get());
    orderOut(PreviewPanel_.get());
    runDeviceWork([this] {
        closePreview();
        auto& l = deviceLink();
        l.UpdatePhotoMode(kPhotoModeWrite, 0, 0, 1);
        l.startHIDMode();
        EventGeneratorVQ3::sleepTime(0.1);
        l.setDelegate(nullptr);
        l.closeTouchPriview(0);
        // The mask goes back from the host's table; a table not read from this device since it
        // was connected would overwrite the touch area the device has stored, so it is read
        // first.
        if (l.maskTableReadFromDevice(ui::maskReadThisConnection))
            l.ImageMask(1, 1, 0, nullptr);
        l.SetmouseTest(0);
        // Posted as the last device step, so observers hear of the cancellation only after the
        // calls above have returned.
        onMain([this] {
            // The camera-assisted run ends with its camera, also when a window its preparation
            // asked for came up on the interface thread after the run was given up.
            uvc::cameraAssistedRun = 0;
            platform::postNotification("kCalibrationDidCanceled", this);
        });
    });
}

// Acts on the code TmessageInfo stored. The window is not closed centrally: a case that wants it
// gone calls `close` itself, and a code without a case only marks the interface ready.
void QuillrayVQ3Controller::InfoOk()
{
    ui::uiReady = 1;
    const auto close = [this] { orderOut(InfoWindow_.get()); };
    auto& defaults = platform::Services::get<platform::UserDefaults>();
    switch (ui::popupCode.load()) {
    case 1: break;
    case 0:
    case 2:
        close();
        AutoMaskOrCalibrationForm(1);
        break;
    case 3:
        close();
        AutoMaskOrCalibrationForm(0);
        // The stored start mode records how far the guided setup has come: 2 here and for code 9,
        // 3 for codes 10 and 11, and 0 again on Cancel.
        WrideStandDefautlts("StartMode", 2);
        break;
    case 4:
        close();
        TouchAreaAdjust();
        break;
    case 5:
    case 6:
    case 102:
        close();
        // TmessageInfo took the settings panel out when it filled the popup, so in panel mode it
        // is brought back here.
        if (ui::panelMode.load() != 0 && LightPanel_)
            platform::WindowStack::shared().orderFront(*LightPanel_);
        break;
    case 7:
        // The installer's notice only informs: the settings panel it was opened from stays,
        // as with its Cancel.
        close();
        if (ui::panelMode.load() != 0 && LightPanel_)
            platform::WindowStack::shared().orderFront(*LightPanel_);
        break;
    case 103: close(); break;
    case 8:
    case 24:
        close();
        ui::areaAdjustLatch = 1;
        // The same choice as in `stop_start`: a non-zero result opens the touch image, zero goes
        // to the calibration menu.
        if (ReadtouchAndPen() != 0) {
            touchOpenImage(0, nullptr);
            ui::popupCode = 0;
        } else {
            Menucalibration();
        }
        break;
    case 9:
        close();
        defaults.set("Touch Area Setting", platform::PropertyList(0));
        ui::mashAutoFlag = 1;
        chackScreen();
        // Set before the form opens; with any mode but 1, Emessage answers with the processing
        // text.
        ui::instructionMode = 2;
        AutoMaskOrCalibrationForm(0);
        WrideStandDefautlts("StartMode", 2);
        break;
    case 10:
        ui::popupCode = 0;
        close();
        AutoMaskOrCalibrationForm(1);
        WrideStandDefautlts("StartMode", 3);
        break;
    case 11:
        deviceLink().SwitchAutoGainTable(1, 1);
        startTouchUVCadj();
        close();
        AutoMaskOrCalibrationForm(7);
        WrideStandDefautlts("StartMode", 3);
        break;
    case 23:
        close();
        Menucalibration();
        ui::popupCode = 0;
        break;
    case 105:
        // Cleared so that a later InfoExit takes its ordinary path; while this is 1, it keeps the
        // popup code and leaves the settings panel out.
        ui::mountingChanged = 0;
        // The values are read on the device thread first, and only then does the calibration start
        // on the main thread, so it runs after the read.
        runDeviceWork([this] {
            ReadDefValue();
            onMain([this] { toggleAutoCalibration(0); });
        });
        break;
    default: break;
    }
}

// The window goes out before the code is examined, because code 21 may put it up again with
// another message. The start mode returns to 0 whatever the code.
void QuillrayVQ3Controller::InfoExit()
{
    // 1.
    orderOut(InfoWindow_.get());
    WrideStandDefautlts("StartMode", 0);
    // 2.
    switch (ui::popupCode.load()) {
    case 1: appexit(); break;
    case 2:
    case 3: ResetMaskandClib(0); break;
    case 9: TouchAreaAdjust(); break;
    case 21:
        // With a changed mounting, leaving message 21 leads straight to message 105, whose OK
        // reads the values and starts the automatic calibration.
        if (ui::mountingChanged.load() == 1) {
            panel_minimize();
            TmessageInfo(105, 0, 0);
        }
        break;
    case 23: ui::popupCode = 0; break;
    default: break;
    }
    // 3.
    if (ui::mountingChanged.load() != 1) {
        // Skipped while the mounting change is pending: the 105 just raised needs its code. Were
        // it cleared to 0, OK would run the case for code 0 and open form 1 instead.
        ui::popupCode = 0;
        if (ui::panelMode.load() != 0 && LightPanel_)
            platform::WindowStack::shared().orderFront(*LightPanel_);
    }
    // 4.
    ui::uiReady = 1;
}

// Closes the windows and resets the interface state at once, whatever popup is up, and leaves the
// device calls to the device thread. Unlike InfoExit it runs no action belonging to the code.
void QuillrayVQ3Controller::offInfoWindow()
{
    ResetWindows();
    // The laser-curtain window has no close button of its own: Escape closes it with the
    // other secondary windows.
    orderOut(Laseritem_.get());
    ui::uiReady = 1;
    // Kept in a local so that the device work queued below still knows the camera was open when
    // Escape came, even if the flag has changed by then.
    const bool cameraWasOpen = ui::cameraOpen.load() != 0;
    if (cameraWasOpen)
        closePreview();
    ui::popupCode = 0;
    Win_deminiaturize();
    // The device part on the device thread, in the same order.
    onDevice([this, cameraWasOpen] {
        if (cameraWasOpen)
            deviceLink().UpdatePhotoMode(kPhotoModeWrite, 0, 0, 1);
        PenModeType(0);
        deviceLink().SetmouseTest(0);
    });
}

// The mode is read at each call, so the text follows the running step: mode 1 asks for the targets
// to be touched, any other value reports processing. The result ends in one space.
std::string QuillrayVQ3Controller::Emessage(EventGeneratorVQ3&)
{
    const std::string_view key = ui::instructionMode.load() == 1 ? texts::TouchTheTargetsAndWait : texts::Processing;
    return localizedText(key) + " ";
}

} // namespace tessivane
