// Camera profiles and touch sensitivity: the pen and touch profiles of "VQ.plist" loaded into
// the device, the threshold of a sensitivity level, the controller's copy of the device
// settings, the restore-defaults action and the touch-and-pen setting.
#include "setup/app/QuillrayVQ3Controller.h"

#include "setup/app/ControllerState.h"
#include "setup/app/DebugWindows.h"
#include "setup/app/LightPanel.h"
#include "setup/app/RadioMatrix.h"
#include "setup/app/minUI.h"
#include "setup/device/EditionConfig.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"
#include "setup/device/SetupDefaults.h"

#include "platform/foundation/ProgramExit.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SystemVersion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>

namespace tessivane {

namespace {

using platform::PropertyList;

constexpr int kCurtainJX = 0xC0;
constexpr int kCurtainZAN = 0xC1;
// "Process is completed.", its one button closing it (and bringing the panel back).
constexpr int kPopupDone = 21;

// A profile value: key["pen"][edition], or key["touch"][variant][edition] (the variant left
// out where the key has none).
const PropertyList& profileEntry(const PropertyList& key, const std::string& mode, const std::string& variant,
                                 int edition)
{
    const PropertyList& byMode = key.get(mode);
    return EditionConfig::entry(variant.empty() ? byMode : byMode.get(variant), edition);
}

int profileInt(const EditionConfig& lists, std::string_view key, const std::string& mode,
               const std::string& variant, int edition)
{
    return static_cast<int>(profileEntry(lists.vq().get(key), mode, variant, edition).integer());
}

int quantizerInt(const EditionConfig& lists, std::string_view key, const std::string& mode,
                 const std::string& variant, int edition)
{
    return static_cast<int>(
        profileEntry(lists.vq().get("QuantizerSetting").get(key), mode, variant, edition).integer());
}

int block(std::size_t i)
{
    return ui::with([i](ui::Tables& t) { return t.deviceSettingsBlock[i]; });
}

void setBlock(std::size_t i, int value)
{
    ui::with([i, value](ui::Tables& t) { t.deviceSettingsBlock[i] = value; });
}

void sendQuantizer(EventGeneratorVQ3& l)
{
    const auto b = ui::deviceSettingsBlock();
    l.QuantizerSetting(1, b[5], b[6], b[7], b[8]);
}

// Systems 10.10 and later.
int deviceModeForSystem()
{
    const platform::VersionNumbers os{ui::osMajorVersion.load(), ui::osMinorVersion.load()};
    return os.atLeast(10, 10) ? 2 : 1;
}

const char* variantName(int profileVariant) { return profileVariant == 2 ? "JX" : "ZAN"; }

// Writes the host's mask table with the mask switched on or off. Only a table read from this
// device since it was connected is written: any other (zeros, the default rectangle, another
// device's area) would overwrite the touch area the device has stored, so it is read first.
void writeMaskTable(EventGeneratorVQ3& l, int maskOn)
{
    if (ui::maskReadThisConnection.exchange(1) == 0)
        l.ImageMask(0, 1, 0, nullptr);
    l.ImageMask(1, maskOn, 0, nullptr);
}

} // namespace

// ---- Text tables ---------------------------------------------------------------------------

std::optional<std::vector<int>> QuillrayVQ3Controller::readNsdataArray(const std::string& key, int edition) const
{
    return ui::editionLists()->textTableAt(key, edition);
}

int QuillrayVQ3Controller::SmointNumber(int index) const
{
    if (index < 0)
        return 0;
    const auto table = readNsdataArray("Smooth", ui::editionIndex.load());
    return table && static_cast<std::size_t>(index) < table->size() ? (*table)[static_cast<std::size_t>(index)] : 0;
}

int QuillrayVQ3Controller::ReadArrayNsdata(int index) const
{
    if (index < 0)
        return 0;
    const auto table = readNsdataArray("AutoCalibrationData", ui::editionIndex.load());
    return table && static_cast<std::size_t>(index) < table->size() ? (*table)[static_cast<std::size_t>(index)] : 0;
}

int QuillrayVQ3Controller::readFixedThreshold(const std::string& mode, const std::string& variant, int edition,
                                              int level)
{
    const auto lists = ui::editionLists();
    const PropertyList& thresholds = lists->vq().get("QuantizerSetting").get("FixedThreshold");
    const PropertyList& entry =
        profileEntry(thresholds, mode, ui::profileVariant.load() == 1 ? std::string() : variant, edition);
    const auto table = platform::dataTextTable(entry);
    // A table that cannot be decoded, and a level it has no entry for, send nothing.
    if (!table || level < 0 || static_cast<std::size_t>(2 * level + 1) >= table->size())
        return 0;
    const int threshold = (*table)[static_cast<std::size_t>(2 * level)] + (*table)[static_cast<std::size_t>(2 * level + 1)];
    setBlock(6, threshold);
    sendQuantizer(deviceLink());
    return threshold;
}

int QuillrayVQ3Controller::thresholdForVariant(int variant, int level)
{
    const int edition = ui::editionIndex.load();
    switch (variant) {
    case 1: return readFixedThreshold("pen", "", edition, level);
    case 2: return readFixedThreshold("touch", "JX", edition, level);
    case 3: return readFixedThreshold("touch", "ZAN", edition, level);
    default: return 0;
    }
}

// ---- Profiles ------------------------------------------------------------------------------

void QuillrayVQ3Controller::PenModeType(int mode)
{
    auto& l = deviceLink();
    // The current read-back first (it comes back through ReadAnalogGain).
    if (ui::uiReady.load() == 1)
        l.AllDataArray_(0);
    enum class Kind { None, Touch, Pen } kind = Kind::None;
    if (mode == 1) {
        kind = Kind::Touch;
    } else if (mode != 0) {
        kind = Kind::Pen;
    } else {
        const int stored = getStandDefautlts("Operation Mode");
        kind = stored == 0 ? Kind::Touch : stored == 1 ? Kind::Pen : Kind::None;
    }
    if (ui::uiReady.load() == 1) {
        // A reload ends a running spot analysis at its next test.
        if (kind != Kind::None)
            uvc::analysisStop = 1;
        if (kind == Kind::Touch)
            loadTouchProfile(l);
        else if (kind == Kind::Pen)
            loadPenProfile(l);
    }
    finishProfile();
}

void QuillrayVQ3Controller::loadTouchProfile(EventGeneratorVQ3& l)
{
    const auto lists = ui::editionLists();
    const int e = ui::editionIndex.load();
    onMain([this] {
        icon_name_type("Touch", "ico", nullptr);
        icon_name_type("Touch", "ico", minUI_ ? minUI_->control<QWidget>("openMaxUI") : nullptr);
    });
    const int level = getStandDefautlts("Touch Sensitivity") - 1;
    const int variant = ui::curtainTypeCode.load() == kCurtainJX && ui::lcdProjectorFlag.load() == 0 ? 2 : 3;
    ui::profileVariant = variant;
    const std::string v = variantName(variant);

    setBlock(5, quantizerInt(*lists, "FixedQuantizerEnable", "touch", v, e));
    readFixedThreshold("touch", v, e, level);
    setBlock(7, quantizerInt(*lists, "DynamicQuantizerPercentage", "touch", v, e));
    setBlock(8, quantizerInt(*lists, "DynamicMinimumAverage", "touch", v, e));
    setBlock(0, profileInt(*lists, "ADGADC", "touch", v, e));
    setBlock(1, profileInt(*lists, "AWB", "touch", v, e));
    setBlock(2, profileInt(*lists, "UpdateExposureTime", "touch", v, e));

    const bool newer = newerModel();
    if (newer) {
        l.UpdatePhotoMode(0xF1, 0, 0, 0);
        l.ADGAGC(0x21, block(0));
    } else {
        l.UpdatePhotoMode(0xF1, 0, 1, 64);
    }
    sendQuantizer(l);
    setBlock(4, profileInt(*lists, "BackgroundRenoval", "touch", "", e));
    l.AWBGain(0x31, block(1));
    l.UpdateExposureTime(0x11, block(2));
    l.BackgroundRenoval(1, 1, block(4));
    l.RegionGain(1, 1);
    if (newer)
        setBlock(19, SmointNumber(0));
    l.DeviceModeTP(1, ui::deviceModeSetting.load(), deviceModeForSystem());
    l.LensCalibrationDriverlessModeEnable(1, 1, ui::osTypeSetting.load(), block(19), ui::antiIrLevel.load());
    l.ExposureTrigger(1, 1, ui::curtainTypeCode.load());
    if (newer) {
        l.SnrGain(0x61, profileInt(*lists, "SNRgain", "touch", v, e));
        l.gainMain(0x71, profileInt(*lists, "GainMain", "touch", v, e));
    }
    WrideStandDefautlts("Operation Mode", 0);
    l.SaveActiveSetting(1);
    if (ui::hardwareVariant.load() >= 3 && ui::autoCalibrationOffered.load() != 1)
        onMain([this] {
            if (auto* matrix = LightPanel_ ? LightPanel_->control<RadioMatrix>("CalibrationPnambur") : nullptr) {
                matrix->selectCellAtRow(0);
                matrix->hide();
            }
        });
}

void QuillrayVQ3Controller::loadPenProfile(EventGeneratorVQ3& l)
{
    const auto lists = ui::editionLists();
    const int e = ui::editionIndex.load();
    ui::profileVariant = 1;
    onMain([this, e] {
        icon_name_type(e == 17 || e == 18 ? "VQPen" : "pen", "png", nullptr);
        icon_name_type("pen", "png", minUI_ ? minUI_->control<QWidget>("openMaxUI") : nullptr);
    });
    const int level = getStandDefautlts("Touch Sensitivity") - 1;

    setBlock(4, profileInt(*lists, "BackgroundRenoval", "pen", "", e));
    setBlock(5, quantizerInt(*lists, "FixedQuantizerEnable", "pen", "", e));
    readFixedThreshold("pen", "", e, level);
    setBlock(7, quantizerInt(*lists, "DynamicQuantizerPercentage", "pen", "", e));
    setBlock(8, quantizerInt(*lists, "DynamicMinimumAverage", "pen", "", e));
    sendQuantizer(l);

    setBlock(2, profileInt(*lists, "UpdateExposureTime", "pen", "", e));
    l.UpdateExposureTime(0x11, block(2));
    setBlock(0, profileInt(*lists, "ADGADC", "pen", "", e));
    l.ADGAGC(0x21, block(0));
    setBlock(1, profileInt(*lists, "AWB", "pen", "", e));
    l.AWBGain(0x31, block(1));

    const bool newer = newerModel();
    if (newer) {
        l.UpdatePhotoMode(0xF1, 0, 0, 0);
        l.SnrGain(0x61, profileInt(*lists, "SNRgain", "pen", "", e));
        l.gainMain(0x71, profileInt(*lists, "GainMain", "pen", "", e));
    } else {
        l.UpdatePhotoMode(0xF1, 0, 1, 32);
    }
    l.BackgroundRenoval(1, 0, block(4));
    l.RegionGain(1, 0);
    if (newer)
        setBlock(19, SmointNumber(0));
    l.DeviceModeTP(1, ui::deviceModeSetting.load(), deviceModeForSystem());
    l.LensCalibrationDriverlessModeEnable(1, 1, ui::osTypeSetting.load(), block(19), ui::antiIrLevel.load());
    if (ui::panelMode.load() == 0)
        writeMaskTable(l, 0);
    l.ExposureTrigger(1, 0, ui::curtainTypeCode.load());
    WrideStandDefautlts("Operation Mode", 1);
    l.SaveActiveSetting(1);
}

// The steps every profile load ends with, whatever was loaded. The flags change on the
// caller's thread (the monitor's restart waits for `profileLoaded`); the windows and the menu
// on the main thread.
void QuillrayVQ3Controller::finishProfile()
{
    const int sensitivity = getStandDefautlts("Touch Sensitivity");
    const bool oneScreen = ui::snapshot().screenCount <= 1;
    const bool firstReadout = ui::firstReadoutDone.exchange(1) == 0;
    onMain([this, sensitivity, oneScreen, firstReadout] {
        if (LightPanel_)
            showSensitivity(LightPanel_->control<QWidget>("Chelp8"), LightPanel_->control<QWidget>("Chelp_A_8"),
                            sensitivity);
        if (oneScreen)
            ScreenHidden(true);
        if (firstReadout)
            orderOut(LightPanel_.get());
        setStatusMenu();
        stopZrin();
    });
    CurtainProgectorType();
    ui::profileLoaded = 1;
    onMain([this] { PopEnabled(true); });
}

void QuillrayVQ3Controller::showSensitivity(QWidget* label, QWidget* slider, int value)
{
    if (label)
        applyTitle(*label, setFontColor(Qt::AlignCenter, 16, Qt::white, QString::number(value)));
    if (auto* s = qobject_cast<QSlider*>(slider))
        s->setValue(value);
}

// ---- Sensitivity ---------------------------------------------------------------------------

void QuillrayVQ3Controller::LansExposuretime(int level)
{
    const int n = std::min(level, 10);
    onMain([this, n] {
        if (auto* label = LightPanel_ ? LightPanel_->control<QWidget>("Chelp8") : nullptr)
            applyTitle(*label, setFontColor(Qt::AlignCenter, 16, Qt::white, QString::number(n)));
    });
    WrideStandDefautlts("Touch Sensitivity", n);
    thresholdForVariant(ui::profileVariant.load(), n - 1);
}

void QuillrayVQ3Controller::Chelp_A_8_adj()
{
    if (ui::uiReady.load() != 1 || !LightPanel_)
        return;
    applyTitle(*LightPanel_->control<QWidget>("Chelp8"), setFontColor(Qt::AlignCenter, 16, Qt::white, QString()));
    LansExposuretime(LightPanel_->control<QSlider>("Chelp_A_8")->value());
    deviceLink().SaveActiveSetting(1);
    if (minUI_)
        showSensitivity(minUI_->control<QWidget>("Chelp8_1"), minUI_->control<QWidget>("Chelp_A_8_1"),
                        getStandDefautlts("Touch Sensitivity"));
}

void QuillrayVQ3Controller::Chelp_A_8_1_adj()
{
    if (ui::uiReady.load() != 1 || !minUI_)
        return;
    auto* label = minUI_->control<QWidget>("Chelp8_1");
    applyTitle(*label, setFontColor(Qt::AlignCenter, 16, Qt::white, QString()));
    const int n = minUI_->control<QSlider>("Chelp_A_8_1")->value();
    applyTitle(*label, setFontColor(Qt::AlignCenter, 16, Qt::white, QString::number(n)));
    WrideStandDefautlts("Touch Sensitivity", n);
    thresholdForVariant(ui::profileVariant.load(), n - 1);
    deviceLink().SaveActiveSetting(1);
    if (LightPanel_)
        showSensitivity(LightPanel_->control<QWidget>("Chelp8"), LightPanel_->control<QWidget>("Chelp_A_8"),
                        getStandDefautlts("Touch Sensitivity"));
}

void QuillrayVQ3Controller::TH17(int level)
{
    ui::profileVariant = 1;
    WrideStandDefautlts("Touch Sensitivity", level);
    readFixedThreshold("pen", "", ui::editionIndex.load(), level - 1);
    deviceLink().SaveActiveSetting(1);
    setStatusMenu();
}

void QuillrayVQ3Controller::OperationMode()
{
    startProgressBar(0);
    if (ui::uiReady.load() == 1) {
        auto* matrix = LightPanel_ ? LightPanel_->control<RadioMatrix>("OperationPnambur") : nullptr;
        PenModeType(matrix && matrix->selectedRow() == 1 ? 2 : 1);
    }
    startProgressBar(1);
}

void QuillrayVQ3Controller::USBReset()
{
    auto& l = deviceLink();
    WrideStandDefautlts("Language Setting", 30);
    WrideStandDefautlts("Touch Sensitivity", 3);
    sendQuantizer(l);
    l.AWBGain(0x31, block(1));
    writeMaskTable(l, 1);
    l.SaveActiveSetting(1);
    WrideStandDefautlts("Touch Area Setting", 0);
    WrideStandDefautlts("Calibration", 0);
    WrideStandDefautlts("StartMode", 0);

    // What shows the restored values shows them now: both sensitivity sliders, and the menu
    // built anew (its sensitivity check, the first language); the popup says it is done.
    onMain([this] {
        const int sensitivity = getStandDefautlts("Touch Sensitivity");
        if (LightPanel_)
            showSensitivity(LightPanel_->control<QWidget>("Chelp8"), LightPanel_->control<QWidget>("Chelp_A_8"),
                            sensitivity);
        if (minUI_)
            showSensitivity(minUI_->control<QWidget>("Chelp8_1"), minUI_->control<QWidget>("Chelp_A_8_1"),
                            sensitivity);
        setStatusMenu();
        TmessageInfo(kPopupDone, 0, 0);
    });
}

// ---- The settings copy ---------------------------------------------------------------------

void QuillrayVQ3Controller::ReadAnalogGain(const std::array<int, 64>& b)
{
    const auto lists = ui::editionLists();
    const int e = ui::editionIndex.load();
    ui::with([&](ui::Tables& t) {
        t.deviceSettingsBlock = b;
        t.deviceSettingsBlock[19] = 6;   // smoothing, whatever the device reported
        for (std::size_t k = 0; k < 4; ++k) {
            t.cameraMask[k] = {static_cast<std::uint32_t>(b[20 + 2 * k]), static_cast<std::uint32_t>(b[21 + 2 * k])};
            t.cameraMask[4 + k] = {static_cast<std::uint32_t>(b[31 + 2 * k]), static_cast<std::uint32_t>(b[32 + 2 * k])};
        }
    });

    const bool jx = lists->boolAt("ThisCurtainForJX?", e);
    const bool zan = lists->boolAt("ThisCurtainForZAN?", e);
    const bool lcd = lists->boolAt("ThisIsLcdProjector?", e);
    ui::lcdProjectorFlag = lcd ? 1 : 0;
    if (b[39] != 255)
        WrideStandDefautlts("CurtainType", b[39]);
    if (jx)
        ui::curtainTypeCode = lcd ? kCurtainZAN : kCurtainJX;
    else if (zan)
        ui::curtainTypeCode = lcd ? kCurtainJX : kCurtainZAN;
    else
        ui::curtainTypeCode = getStandDefautlts("CurtainType");
    const bool hdmi3 = b[40] != 0 || lists->boolAt("HDMI2JXProjector", e);
    ui::antiIrLevel = b[41] != 0 ? b[41] : 6;
    link::device.mountingMode = commands::mountingModeForCeiling(b[17]);
    const bool showOperation = ui::mountingChanged.load() == 0;
    const int antiIr = ui::antiIrLevel.load();

    onMain([this, b, hdmi3, showOperation, antiIr] {
        if (DebugWindows_) {
            const std::pair<const char*, int> fields[] = {
                {"adgagc", b[0]}, {"AWB", b[1]}, {"ExposureTime", b[2]}, {"BR_1", b[4]}, {"QS_T", b[6]},
                {"QS_D", b[7]}, {"QS_M", b[8]}, {"PM_E", b[10]}, {"PM_G", b[11]}, {"smooth", 6},
                {"SNR", b[28]}, {"gainM", b[29]}, {"PixelThreshold", b[30]}, {"Anti_IR", antiIr}};
            for (const auto& [name, value] : fields)
                if (auto* field = DebugWindows_->control<QLineEdit>(name))
                    field->setText(QString::number(value));
            const std::pair<const char*, int> switches[] = {
                {"BR_onoff", b[3]}, {"QS_onoff", b[5]}, {"PM_onoff", b[9]}, {"LCD_onoff", b[12]},
                {"SW_onoff", b[14]}, {"ExposureTrigger_onoff", b[15]}, {"RG_1onoff", b[16]},
                {"CD_onoff", b[17]}, {"FR_onoff", b[18]}};
            for (const auto& [name, value] : switches)
                if (auto* box = DebugWindows_->control<QCheckBox>(name))
                    box->setChecked(value != 0);
            if (auto* driverless = DebugWindows_->control<QComboBox>("LCD_DL"))
                driverless->setCurrentIndex(b[13] == 0 ? 0 : b[13] == 1 ? 1 : 2);
        }
        if (LightPanel_) {
            LightPanel_->control<QWidget>("HDMI3_SW")->setVisible(hdmi3);
            if (showOperation)
                LightPanel_->control<QWidget>("OperationPnambur")->show();
        }
        WriteRegionGainTData_();
    });
}

// ---- Touch and pen -------------------------------------------------------------------------

int QuillrayVQ3Controller::ReadtouchAndPen()
{
    if (ui::editionLists()->boolAt("ThisIsMarrowfen?", ui::editionIndex.load()))
        return getStandDefautlts("touchAndPen");
    return 1;
}

void QuillrayVQ3Controller::touchAndPen(int value)
{
    WrideStandDefautlts("touchAndPen", value);
    sleepTwoTime(4.495);
    platform::exitProgram(0, "The touch-and-pen setting takes effect at the next start.");
}

} // namespace tessivane
