// The controller's engineering debug window: opening it over a fresh read-back, the register
// steppers, sending every setting at once, saving and resetting the device's settings, the
// driverless-mode rows, the raw command, and the wiring of the debug tools' controls.
#include "setup/app/ControllerState.h"
#include "setup/app/Coordwindow.h"
#include "setup/app/CurtainTouch.h"
#include "setup/app/DebugToolsState.h"
#include "setup/app/DebugWindows.h"
#include "setup/app/Laseritem.h"
#include "setup/app/QuillrayVQ3Controller.h"
#include "setup/app/RegionGainFields.h"
#include "setup/app/RegisterSteppers.h"
#include "setup/app/SetupPlacement.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/SetupDefaults.h"

#include "platform/desktop/ScreenCoordinates.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Log.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace tessivane {

namespace {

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
    ui::calibrationLogArmed = 1;
    deviceLink().AllDataArray_(0);

    const auto tables = ui::snapshot();
    const platform::ScreenCoordinates coords(tables.screenList.empty() ? QRect() : tables.screenList.front());
    w.setGeometry(coords.toQt(placement::centred(tables.uiScreenFrame, {float(w.width()), float(w.height())})));
    platform::WindowStack::shared().setLevel(w, platform::WindowLevel::ScreenSaver);
    platform::WindowStack::shared().orderFront(w);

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
    if (!debugToolsArmed() || !DebugWindows_)
        return;
    const debugtools::StepperRule rule = debugtools::stepperRule(which);
    if (rule.newerOnly && !newerModel())
        return;
    DebugWindows& w = *DebugWindows_;
    auto* field = w.control<QLineEdit>(DebugWindows::fieldOf(which));
    if (!field)
        return;
    auto& count = ui::registerSteppers[static_cast<std::size_t>(which)];
    const debugtools::StepOutcome step =
        debugtools::stepRegister(count, debugtools::integerValue(field->text()), stepper.value(), rule.limit);
    if (!step.send) {
        const QSignalBlocker quiet(stepper);
        stepper.setValue(step.stepperBackTo);
        return;
    }
    const int v = *step.send;
    field->setText(QString::number(v));
    auto& l = deviceLink();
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
        l.QuantizerSetting(1, switchState(w, "QS_onoff"), fieldValue(w, "QS_T"), fieldValue(w, "QS_D"),
                           fieldValue(w, "QS_M"));
        // The curtain test compares with the new threshold.
        if (which == RegisterStepper::QS_T)
            ui::with([v](ui::Tables& t) { t.deviceSettingsBlock[6] = v; });
        break;
    case RegisterStepper::PixelThreshold:
        l.PixelThreshold(1, v);
        break;
    }
}

// ---- The window's actions -----------------------------------------------------------------

void QuillrayVQ3Controller::AllConrrol_SW()
{
    if (!debugToolsArmed() || !DebugWindows_)
        return;
    const DebugWindows& w = *DebugWindows_;
    auto& l = deviceLink();
    l.UpdateExposureTime(kExposureWrite, fieldValue(w, "ExposureTime"));
    l.AWBGain(kAwbWrite, fieldValue(w, "AWB"));
    if (newerModel()) {
        l.ADGAGC(kAdGainWrite, fieldValue(w, "adgagc"));
        l.SnrGain(kSnrWrite, fieldValue(w, "SNR"));
        l.gainMain(kMainGainWrite, fieldValue(w, "gainM"));
    }
    l.ShutterControl(kShutterWrite, switchState(w, "SW_onoff"));
    l.CeilingFrontProjection(kMountingWrite, switchState(w, "CD_onoff"), switchState(w, "FR_onoff"));
    l.UpdatePhotoMode(kPhotoModeWrite, switchState(w, "PM_onoff"), fieldValue(w, "PM_E"), fieldValue(w, "PM_G"));
    l.ExposureTrigger(1, switchState(w, "ExposureTrigger_onoff"), ui::curtainTypeCode.load());
    l.BackgroundRenoval(1, switchState(w, "BR_onoff"), fieldValue(w, "BR_1"));
    l.RegionGain(1, switchState(w, "RG_1onoff"));
    l.LensCalibrationDriverlessModeEnable(1, switchState(w, "LCD_onoff"), ui::deviceSettingsBlock()[13],
                                          fieldValue(w, "smooth"), fieldValue(w, "Anti_IR"));
    l.ImageMask(1, switchState(w, "MS_onoff"), 0, nullptr);
    l.PixelThreshold(1, fieldValue(w, "PixelThreshold"));
    // The window shows what the device now holds.
    l.AllDataArray_(0);
}

void QuillrayVQ3Controller::LensCalibrationDriverlessModeEnable_SW_1(int row)
{
    if (!debugToolsArmed())
        return;
    const int mode = row == 0 ? 0 : row == 1 ? 1 : 3;
    const auto block = ui::deviceSettingsBlock();
    auto& l = deviceLink();
    l.LensCalibrationDriverlessModeEnable(1, block[12], mode, block[19], ui::antiIrLevel.load());
    l.AllDataArray_(0);
}

void QuillrayVQ3Controller::Save_SW()
{
    if (!debugToolsArmed())
        return;
    deviceLink().SaveActiveSetting(1);
}

void QuillrayVQ3Controller::Reset_SW()
{
    if (!debugToolsArmed())
        return;
    WrideStandDefautlts("Touch Sensitivity", 3);
    auto& l = deviceLink();
    // The device's default settings, saved, and the device restarted.
    l.SaveActiveSetting(2);
    l.SaveActiveSetting(1);
    l.ResetUSBDriver();
}

void QuillrayVQ3Controller::Command_Code_input_SW()
{
    if (!debugToolsArmed() || !DebugWindows_)
        return;
    const auto* input = DebugWindows_->control<QLineEdit>("Command_Code1");
    const auto bytes = debugtools::rawCommandBytes(input ? input->text() : QString());
    if (!bytes) {
        const QString why = QStringLiteral("Not sent: a command holds at most %1 bytes.").arg(debugtools::kRawCommandBytes);
        if (auto* echo = DebugWindows_->control<QLabel>("Command_Code2"))
            echo->setText(why);
        platform::log::warning(why.toStdString());
        return;
    }
    deviceLink().command_dataBytes(bytes->data(), static_cast<int>(bytes->size()));
}

void QuillrayVQ3Controller::showRegionGainFields()
{
    if (!DebugWindows_)
        return;
    const auto fields = ui::regionGainFields().snapshot();
    for (int k = 0; k < DebugWindows::kRegionFieldCount; ++k)
        if (auto* field = DebugWindows_->control<QLineEdit>(QStringLiteral("Region%1").arg(k))) {
            field->setText(QString::number(fields.values[std::size_t(k)]));
            field->setVisible(k < fields.shown);
        }
}

// ---- Wiring ----------------------------------------------------------------------------------

void QuillrayVQ3Controller::connectDebugTools()
{
    if (debugToolsConnected_ || !DebugWindows_)
        return;
    debugToolsConnected_ = true;
    DebugWindows& w = *DebugWindows_;
    for (int k = 0; k < kRegisterStepperCount; ++k) {
        const auto which = static_cast<RegisterStepper>(k);
        if (QSpinBox* stepper = w.stepper(which))
            QObject::connect(stepper, &QSpinBox::valueChanged, stepper,
                             [this, which, stepper](int) { stepRegister(which, *stepper); });
    }
    if (auto* rows = w.control<QComboBox>("LCD_DL"))
        QObject::connect(rows, &QComboBox::activated, rows, [this](int row) { LensCalibrationDriverlessModeEnable_SW_1(row); });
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
    if (CurtainTouch_)
        if (auto* toggle = CurtainTouch_->control<QPushButton>("CurtainControl"))
            QObject::connect(toggle, &QPushButton::toggled, toggle, [this](bool on) { Curtain_SW(on); });
}

} // namespace tessivane
