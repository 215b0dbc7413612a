// The controller's engineering debug window: opening it over a fresh read-back, the register
// steppers, sending every setting at once, saving and resetting the device's settings, the
// driverless-mode rows, the raw command, and the wiring of the debug tools' controls.
#include "setup/app/ControllerState.h"
#include "setup/app/Coordwindow.h"
#include "setup/app/CurtainTouch.h"
#include "setup/app/DebugToolsState.h"
#include "setup/app/DebugWindows.h"
#include "setup/app/DeviceWrite.h"
#include "setup/app/AboutWindows.h"
#include "setup/app/Laseritem.h"
#include "setup/app/QuillrayVQ3Controller.h"
#include "setup/app/RegionGainFields.h"
#include "setup/app/RegisterSteppers.h"
#include "setup/app/SetupPlacement.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"
#include "setup/device/SetupDefaults.h"

#include "platform/desktop/ScreenCoordinates.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Log.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace tessivane {

namespace {

// These codes go out as the first argument of the device calls. stepRegister and AllConrrol_SW
// share them, so changing one alters both the single step and the full send.
constexpr int kExposureWrite = 0x11;
constexpr int kAdGainWrite = 0x21;
constexpr int kAwbWrite = 0x31;
constexpr int kMountingWrite = 0x41;
constexpr int kSnrWrite = 0x61;
constexpr int kMainGainWrite = 0x71;
constexpr int kShutterWrite = 0xE1;
constexpr int kPhotoModeWrite = 0xF1;

using ui::debugToolsArmed;

// A field's or a switch's value in the window (0 when the window has no such control).
int fieldValue(const DebugWindows& w, const char* name)
{
    const auto* field = w.control<QLineEdit>(name);
    return field ? debugtools::integerValue(field->text()) : 0;
}
int switchState(const DebugWindows& w, const char* name)
{
    const auto* box = w.control<QCheckBox>(name);
    return box && box->isChecked() ? 1 : 0;
}

} // namespace

// The About window opens on every call that finds a debug window, while the read-back and the
// debug window itself need the tools armed.
void QuillrayVQ3Controller::Dwindow()
{
    if (!DebugWindows_)
        return;
    DebugWindows& w = *DebugWindows_;
    // 1.
    if (auto* echo = w.control<QLabel>("Command_Code2"))
        echo->setText(" ");
    about();
    // 2.
    if (!debugToolsArmed())
        return;
    // The read-back fills the window (on the device thread, after the About window's read);
    // the window opens once it has.
    onDevice([this] {
        // The flag is set before the read-back starts because CPDataArray takes it while handling
        // the data. Set later, the read-back would find 0 and write no row to the calibration log.
        ui::calibrationLogArmed = 1;
        deviceLink().AllDataArray_(0);
        onMain([this] { showDebugWindow(); });
    });
}

void QuillrayVQ3Controller::showDebugWindow()
{
    // Tested again because this runs as a posted task, some time after Dwindow made its own test.
    if (!DebugWindows_)
        return;
    DebugWindows& w = *DebugWindows_;
    const auto tables = ui::snapshot();
    // Frames are converted with the first screen of the list as the reference. With no screen
    // listed, an empty rectangle stands in for it, so front() is not called on an empty list.
    const platform::ScreenCoordinates coords(tables.screenList.empty() ? QRect() : tables.screenList.front());
    w.setGeometry(coords.toQt(placement::centred(tables.uiScreenFrame, {float(w.width()), float(w.height())})));
    auto& stack = platform::WindowStack::shared();
    stack.setLevel(w, platform::WindowLevel::ScreenSaver);
    stack.orderFront(w);
    // The About window it opened with stays in front of it.
    if (AboutWindows_ && AboutWindows_->isVisible()) {
        // Both windows get the same level, so the order of the orderFront calls decides which is
        // on top: the About window must come second.
        stack.setLevel(*AboutWindows_, platform::WindowLevel::ScreenSaver);
        stack.orderFront(*AboutWindows_);
    }

    const auto lists = ui::editionLists();
    const std::string line = debugtools::versionLine(tables.firmwareVersionRecord,
                                                     lists->textAt("VQversions", ui::editionIndex.load()),
                                                     lists->vq().get("Build Date").string());
    if (auto* version = w.control<QLabel>("verDada"))
        version->setText(QString::fromStdString(line));
    if (auto* text = w.control<QPlainTextEdit>("sTextView"))
        text->setFont(QFont(QStringLiteral("Times"), 12));
    // The camera view `CustomView` is the main window's, which keeps showing the camera.
    if (auto* mask = w.control<QWidget>("MaskImage"))
        mask->hide();
    readGainTableVQ();
    showRegionGainFields();
}

// ---- Register steppers ---------------------------------------------------------------------

void QuillrayVQ3Controller::stepRegister(RegisterStepper which, QSpinBox& stepper)
{
    // Turns one click of a stepper into a new register value, shows it at once and sends it from
    // the device thread. If the device never reported the old value, the step is undone there
    // instead.
    if (!debugToolsArmed() || !DebugWindows_)
        return;
    const debugtools::StepperRule rule = debugtools::stepperRule(which);
    // A register that only the newer model has is left alone on others: neither the field nor the
    // counter changes.
    if (rule.newerOnly && !newerModel())
        return;
    DebugWindows& w = *DebugWindows_;
    auto* field = w.control<QLineEdit>(DebugWindows::fieldOf(which));
    if (!field)
        return;
    // Each register has its own slot, indexed by the enum value. The reset further down uses the
    // same index, so counter and spin box start over together.
    auto& count = ui::registerSteppers[static_cast<std::size_t>(which)];
    const debugtools::StepOutcome step =
        debugtools::stepRegister(count, debugtools::integerValue(field->text()), stepper.value(), rule.limit);
    if (!step.send) {
        // setValue would emit valueChanged, which is wired to this very method. The blocker keeps
        // putting the stepper back from counting as another step.
        const QSignalBlocker quiet(stepper);
        stepper.setValue(step.stepperBackTo);
        return;
    }
    const int v = *step.send;
    // The old text is kept so the field can be put back if the device does not answer.
    const QString before = field->text();
    field->setText(QString::number(v));
    // What the window shows is read here; the command goes from the device thread.
    const int quantizerOn = switchState(w, "QS_onoff");
    // QS_T and QS_D send these numbers and not v, so they must be read after the field has taken
    // its new value. Read earlier, the command would carry the value from before the step.
    const int threshold = fieldValue(w, "QS_T"), dynamic = fieldValue(w, "QS_D"), minimum = fieldValue(w, "QS_M");
    // The tasks posted below may run after the window's controls are destroyed. A QPointer turns
    // null then, which the main-thread part tests before touching either control.
    QPointer<QSpinBox> heldStepper(&stepper);
    QPointer<QLineEdit> heldField(field);
    onDevice([this, which, v, quantizerOn, threshold, dynamic, minimum, heldStepper, heldField, before] {
        auto& l = deviceLink();
        // A step counts from the value the window showed; a value the device had not reported
        // (its read went unanswered) is no base: nothing is sent, the value is read again and
        // the stepper starts over from what the device reports.
        const std::vector<int> entries = debugtools::stepperEntries(which);
        // Every read-back entry the register depends on must be known. One missing entry is enough
        // to hold the command back, and an empty list would count as known.
        if (!std::all_of(entries.begin(), entries.end(),
                         [](int e) { return commands::readBack().registerKnown[static_cast<std::size_t>(e)]; })) {
            // The missing values are asked for now. If they arrive, AllDataArray_ refreshes the
            // window from them, but this step is still not sent: the user steps again from the
            // real value.
            const bool read = deviceValuesRead(l, entries);
            if (read)
                l.AllDataArray_(0);
            onMain([which, heldStepper, heldField, before, read] {
                // The counter and the spin box go back to zero as a pair. Resetting just one would
                // make the next click compare a fresh position with an old count.
                ui::registerSteppers[static_cast<std::size_t>(which)] = {};
                if (heldStepper) {
                    const QSignalBlocker quiet(heldStepper.data());
                    heldStepper->setValue(0);
                }
                // The old text returns only after a failed read. After a good one the field is
                // left alone, so this task does not overwrite what the read-back shows with the
                // outdated number.
                if (!read && heldField)
                    heldField->setText(before);
            });
            if (!read) {
                const std::string reason = "The register step was not sent: the device did not answer the read of "
                                           "the register's value.";
                platform::log::error(reason);
                deviceReadFailed(reason);
            }
            // Leaves before the switch in both cases, so no command is ever built on an unreported
            // value.
            return;
        }
        switch (which) {
        case RegisterStepper::exposureTime:
            l.UpdateExposureTime(kExposureWrite, v);
            break;
        case RegisterStepper::ADGAGC:
            l.ADGAGC(kAdGainWrite, v);
            break;
        case RegisterStepper::AWB:
            l.AWBGain(kAwbWrite, v);
            break;
        case RegisterStepper::SNR:
            l.SnrGain(kSnrWrite, v);
            break;
        case RegisterStepper::gainM:
            l.gainMain(kMainGainWrite, v);
            break;
        case RegisterStepper::QS_T:
        case RegisterStepper::QS_D:
            // The quantizer values travel in one command, so stepping one of them also sends the
            // switch and the other two fields as the window showed them.
            l.QuantizerSetting(1, quantizerOn, threshold, dynamic, minimum);
            // The curtain test compares with the new threshold.
            if (which == RegisterStepper::QS_T)
                ui::with([v](ui::Tables& t) { t.deviceSettingsBlock[6] = v; });
            break;
        case RegisterStepper::PixelThreshold:
            l.PixelThreshold(1, v);
            break;
        }
    });
}

// ---- The window's actions -----------------------------------------------------------------

namespace {
// The debug window's own button of that name (null when it has none).
QWidget* debugButton(DebugWindows* w, const char* name) { return w ? w->control<QWidget>(name) : nullptr; }
} // namespace

// Reads the whole window into a plain struct first, then works from that copy on the device
// thread. Widgets are not touched there, and edits made during the sending do not mix into it.
void QuillrayVQ3Controller::AllConrrol_SW()
{
    if (!debugToolsArmed() || !DebugWindows_)
        return;
    const DebugWindows& w = *DebugWindows_;
    struct Settings {
        int exposure, awb, adGain, snr, gainM, shutter, ceiling, front, photo, photoExposure, photoGain, trigger,
            background, backgroundFrames, region, lens, smooth, antiIr, mask, pixels;
    };
    // The initializers follow the member order of Settings. All members are int, so a swapped pair
    // would compile and send, say, the SNR value as the AD gain; add a member and its value at the
    // same position.
    const Settings v{fieldValue(w, "ExposureTime"), fieldValue(w, "AWB"), fieldValue(w, "adgagc"), fieldValue(w, "SNR"),
                     fieldValue(w, "gainM"), switchState(w, "SW_onoff"), switchState(w, "CD_onoff"),
                     switchState(w, "FR_onoff"), switchState(w, "PM_onoff"), fieldValue(w, "PM_E"),
                     fieldValue(w, "PM_G"), switchState(w, "ExposureTrigger_onoff"), switchState(w, "BR_onoff"),
                     fieldValue(w, "BR_1"), switchState(w, "RG_1onoff"), switchState(w, "LCD_onoff"),
                     fieldValue(w, "smooth"), fieldValue(w, "Anti_IR"), switchState(w, "MS_onoff"),
                     fieldValue(w, "PixelThreshold")};
    onDevice(debugButton(DebugWindows_.get(), "AllConrrol_SW"), [this, v] {
        auto& l = deviceLink();
        DeviceWrite write(l, "The debug window's settings");
        // The window sends back what the read-back showed in it: while a value of it was not
        // reported by the device (its read went unanswered), nothing is sent; the values not
        // read are read again, and the window then shows what the device holds.
        std::vector<int> shown{2, 1, 14, 17, 18, 9, 10, 11, 15, 3, 4, 16, 12, 13, 41, 30};
        // These entries are asked for under the same newerModel() test that guards the three gain
        // writes below. Change the two together, or a gain could be sent without its value having
        // been read.
        if (newerModel())
            shown.insert(shown.end(), {0, 28, 29});
        // This comes before the first send, so an unanswered read ends the job with the device's
        // settings unchanged. finishWrite still runs, as it does at the normal end.
        if (!write.read("the values the window shows", deviceValuesRead(l, shown))) {
            finishWrite(write);
            return;
        }
        write.send("the exposure time", [&] { l.UpdateExposureTime(kExposureWrite, v.exposure); });
        write.send("the AWB gain", [&] { l.AWBGain(kAwbWrite, v.awb); });
        if (newerModel()) {
            write.send("the AD gain", [&] { l.ADGAGC(kAdGainWrite, v.adGain); });
            write.send("the SNR gain", [&] { l.SnrGain(kSnrWrite, v.snr); });
            write.send("the main gain", [&] { l.gainMain(kMainGainWrite, v.gainM); });
        }
        write.send("the shutter", [&] { l.ShutterControl(kShutterWrite, v.shutter); });
        // Ceiling and front share one command, so both switches are sent even when only one was
        // changed.
        write.send("the mounting", [&] { l.CeilingFrontProjection(kMountingWrite, v.ceiling, v.front); });
        write.send("the photo mode",
                   [&] { l.UpdatePhotoMode(kPhotoModeWrite, v.photo, v.photoExposure, v.photoGain); });
        write.send("the exposure trigger", [&] { l.ExposureTrigger(1, v.trigger, ui::curtainTypeCode.load()); });
        write.send("the background removal", [&] { l.BackgroundRenoval(1, v.background, v.backgroundFrames); });
        write.send("the region gain", [&] { l.RegionGain(1, v.region); });
        write.send("the lens calibration", [&] {
            // The driverless mode comes from the settings block, because this method does not read
            // the LCD_DL rows. Entry 13 is in the list read above, so what goes back is the mode
            // the device reported.
            l.LensCalibrationDriverlessModeEnable(1, v.lens, ui::deviceSettingsBlock()[13], v.smooth, v.antiIr);
        });
        // The touch area goes back from the host's table only when it is the device's.
        if (write.whole() && write.read("its touch area", l.maskTableReadFromDevice(ui::maskReadThisConnection)))
            write.send("the touch area", [&] { l.ImageMask(1, v.mask, 0, nullptr); });
        write.send("the pixel threshold", [&] { l.PixelThreshold(1, v.pixels); });
        // The write is finished before the read-back that follows, so the window is refreshed
        // after success and after failed sends alike.
        finishWrite(write);
        // The window shows what the device now holds.
        l.AllDataArray_(0);
    });
}

void QuillrayVQ3Controller::LensCalibrationDriverlessModeEnable_SW_1(int row)
{
    if (!debugToolsArmed())
        return;
    // Row 0 gives mode 0, row 1 gives mode 1, and every other row gives mode 3; mode 2 is never
    // sent from here.
    const int mode = row == 0 ? 0 : row == 1 ? 1 : 3;
    onDevice(debugButton(DebugWindows_.get(), "LCD_DL"), [this, mode] {
        auto& l = deviceLink();
        // The lens calibration and the anti-IR level go back as the device reported them.
        if (!valuesReadBeforeWrite(l, {12, 41}, "The driverless mode"))
            return;
        // The block is copied after the read check, so entries read just now are in it. A copy
        // taken before could carry old values back to the device.
        const auto block = ui::deviceSettingsBlock();
        // One command carries all four settings. Only the mode is new; entries 12 and 19 and the
        // anti-IR level are repeated so that choosing a row does not change them.
        l.LensCalibrationDriverlessModeEnable(1, block[12], mode, block[19], ui::antiIrLevel.load());
        l.AllDataArray_(0);
    });
}

void QuillrayVQ3Controller::Save_SW()
{
    if (!debugToolsArmed())
        return;
    onDevice(debugButton(DebugWindows_.get(), "Save_SW"), [this] {
        auto& l = deviceLink();
        DeviceWrite write(l, "The settings save");
        // Sends no values itself: it asks the device to save its active settings, so changes made
        // with the steppers or AllConrrol_SW must have been sent before.
        write.send("the settings save", [&] { l.SaveActiveSetting(1); });
        write.finish([this](const std::string& reason) { deviceWriteFailed(reason); });
    });
}

void QuillrayVQ3Controller::Reset_SW()
{
    if (!debugToolsArmed())
        return;
    // This runs at once, ahead of the device task, so it takes effect even when the device writes
    // below fail.
    WrideStandDefautlts("Touch Sensitivity", 3);
    onDevice(debugButton(DebugWindows_.get(), "Reset_SW"), [this] {
        auto& l = deviceLink();
        // The device's default settings, saved, and the device restarted.
        DeviceWrite write(l, "The device's default settings");
        // The defaults are loaded before the save. In the other order the save would store the old
        // settings, and the restart would follow with the defaults unsaved.
        write.send("the default settings", [&] { l.SaveActiveSetting(2); });
        write.send("the settings save", [&] { l.SaveActiveSetting(1); });
        // The device is restarted only when finish returns true. After a failure the reason is
        // reported and the device keeps running.
        if (write.finish([this](const std::string& reason) { deviceWriteFailed(reason); }))
            l.ResetUSBDriver();
    });
}

void QuillrayVQ3Controller::Command_Code_input_SW()
{
    if (!debugToolsArmed() || !DebugWindows_)
        return;
    const auto* input = DebugWindows_->control<QLineEdit>("Command_Code1");
    // A window without the input field is treated like an empty field, so the null pointer is
    // never used.
    const auto bytes = debugtools::rawCommandBytes(input ? input->text() : QString());
    if (!bytes) {
        // No bytes came back, so nothing is queued for the device. The reason goes into the echo
        // label, which Dwindow blanks on opening, and into the log.
        const QString why = QStringLiteral("Not sent: a command holds at most %1 bytes.").arg(debugtools::kRawCommandBytes);
        if (auto* echo = DebugWindows_->control<QLabel>("Command_Code2"))
            echo->setText(why);
        platform::log::warning(why.toStdString());
        return;
    }
    // The bytes are moved into the task as its own copy. The local value is gone when this method
    // returns, possibly before the device thread runs.
    onDevice(debugButton(DebugWindows_.get(), "Command_Code_input_SW"),
             [bytes = *bytes] { deviceLink().command_dataBytes(bytes.data(), static_cast<int>(bytes.size())); });
}

void QuillrayVQ3Controller::showRegionGainFields()
{
    if (!DebugWindows_)
        return;
    // A single snapshot supplies both the values and the number shown, so an upload or an edit in
    // between cannot make them disagree.
    const auto fields = ui::regionGainFields().snapshot();
    for (int k = 0; k < DebugWindows::kRegionFieldCount; ++k)
        if (auto* field = DebugWindows_->control<QLineEdit>(QStringLiteral("Region%1").arg(k))) {
            field->setText(QString::number(fields.values[std::size_t(k)]));
            // Hidden fields are filled too. With shown at 4, Region0 to Region3 are visible and
            // the rest hold their values out of sight.
            field->setVisible(k < fields.shown);
        }
}

// ---- Wiring ----------------------------------------------------------------------------------

void QuillrayVQ3Controller::connectDebugTools()
{
    // A second wiring would make each click act twice, so the flag stops it. Without a debug
    // window the flag stays false, and a later call can still do the wiring.
    if (debugToolsConnected_ || !DebugWindows_)
        return;
    debugToolsConnected_ = true;
    DebugWindows& w = *DebugWindows_;
    for (int k = 0; k < kRegisterStepperCount; ++k) {
        const auto which = static_cast<RegisterStepper>(k);
        // The stepper is also the context object of the connection, so the connection ends with it
        // and the captured pointer is not used after its destruction.
        if (QSpinBox* stepper = w.stepper(which))
            QObject::connect(stepper, &QSpinBox::valueChanged, stepper,
                             [this, which, stepper](int) { stepRegister(which, *stepper); });
    }
    // activated fires when the user picks a row, not when code changes the current one, so showing
    // a mode in the box does not send it to the device.
    if (auto* rows = w.control<QComboBox>("LCD_DL"))
        QObject::connect(rows, &QComboBox::activated, rows, [this](int row) { LensCalibrationDriverlessModeEnable_SW_1(row); });
    // A name here must match the button's name in the window. A button that is not found is
    // skipped silently, so a mistyped name shows up only as a button that does nothing.
    const std::pair<const char*, void (QuillrayVQ3Controller::*)()> buttons[] = {
        {"AllConrrol_SW", &QuillrayVQ3Controller::AllConrrol_SW},
        {"Save_SW", &QuillrayVQ3Controller::Save_SW},
        {"Reset_SW", &QuillrayVQ3Controller::Reset_SW},
        {"Preview_SW", &QuillrayVQ3Controller::Preview_SW},
        {"Regular_SW", &QuillrayVQ3Controller::Regular_SW},
        {"PvieDebugwWindow", &QuillrayVQ3Controller::PvieDebugwWindow},
        {"ReadGainTable_SW", &QuillrayVQ3Controller::ReadGainTable_SW},
        {"Writeregiongain", &QuillrayVQ3Controller::Writeregiongain},
        {"MeWriteregiongain", &QuillrayVQ3Controller::MeWriteregiongain},
        {"Coordwindow", &QuillrayVQ3Controller::Coordwindow},
        {"ItemLaserWindows", &QuillrayVQ3Controller::ItemLaserWindows},
        {"CurtainMeassage", &QuillrayVQ3Controller::CurtainMeassage},
        {"Command_Code_input_SW", &QuillrayVQ3Controller::Command_Code_input_SW},
    };
    for (const auto& [name, action] : buttons)
        if (auto* button = w.control<QPushButton>(name))
            QObject::connect(button, &QPushButton::clicked, button, [this, action = action] { (this->*action)(); });
    // The region fields edit the region gains the next upload takes.
    for (int k = 0; k < DebugWindows::kRegionFieldCount; ++k)
        if (auto* field = w.control<QLineEdit>(QStringLiteral("Region%1").arg(k)))
            QObject::connect(field, &QLineEdit::textEdited, field, [k](const QString& text) {
                // The connection is on textEdited, which setText does not emit.
                // showRegionGainFields can therefore fill the fields without its own values coming
                // back here as edits.
                ui::regionGainFields().with([&](ui::RegionGainFields& f) {
                    f.values[std::size_t(k)] = debugtools::integerValue(text);
                });
            });

    if (Coordwindow_) {
        if (auto* save = Coordwindow_->control<QPushButton>("Save_Coord"))
            QObject::connect(save, &QPushButton::clicked, save, [this] { Save_Coord(); });
        if (auto* exit = Coordwindow_->control<QPushButton>("CoordExit"))
            QObject::connect(exit, &QPushButton::clicked, exit, [this] { orderOut(Coordwindow_.get()); });
    }
    if (Laseritem_) {
        if (auto* zan = Laseritem_->control<QPushButton>("ZANcurtain"))
            QObject::connect(zan, &QPushButton::clicked, zan, [this] { ZANcurtain_SW(); });
        if (auto* vellitra = Laseritem_->control<QPushButton>("Vellitra"))
            QObject::connect(vellitra, &QPushButton::clicked, vellitra, [this] { Vellitra_SW(); });
    }
    // toggled also fires when code changes the button's state. That is why resetCurtainToggle
    // blocks the signals before it unchecks the button.
    if (CurtainTouch_)
        if (auto* toggle = CurtainTouch_->control<QPushButton>("CurtainControl"))
            QObject::connect(toggle, &QPushButton::toggled, toggle, [this](bool on) { Curtain_SW(on); });
}

} // namespace tessivane
