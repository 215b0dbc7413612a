// Camera profiles and touch sensitivity: the pen and touch profiles of "VQ.plist" loaded into
// the device, the threshold of a sensitivity level, the controller's copy of the device
// settings, the restore-defaults action and the touch-and-pen setting.
#include "setup/app/QuillrayVQ3Controller.h"

#include "setup/app/ControllerState.h"
#include "setup/app/DebugWindows.h"
#include "setup/app/DeviceWrite.h"
#include "setup/app/LightPanel.h"
#include "setup/app/RadioMatrix.h"
#include "setup/app/minUI.h"
#include "setup/device/EditionConfig.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"
#include "setup/device/SetupDefaults.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/ProgramExit.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/SystemVersion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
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
// device's area) would overwrite the touch area the device has stored, so it is read first,
// and a read the device did not answer writes nothing (the next write reads again).
void writeMaskTable(EventGeneratorVQ3& l, DeviceWrite& w, int maskOn)
{
    if (!w.whole() || !w.read("its touch area", l.maskTableReadFromDevice(ui::maskReadThisConnection)))
        return;
    w.send("the touch area", [&] { l.ImageMask(1, maskOn, 0, nullptr); });
}

// The threshold of a sensitivity level in the profile's table, when the table has it.
std::optional<int> tableThreshold(const std::string& mode, const std::string& variant, int edition, int level)
{
    const auto lists = ui::editionLists();
    const PropertyList& thresholds = lists->vq().get("QuantizerSetting").get("FixedThreshold");
    const PropertyList& entry =
        profileEntry(thresholds, mode, ui::profileVariant.load() == 1 ? std::string() : variant, edition);
    const auto table = platform::dataTextTable(entry);
    if (!table || level < 0 || static_cast<std::size_t>(2 * level + 1) >= table->size())
        return std::nullopt;
    return (*table)[static_cast<std::size_t>(2 * level)] + (*table)[static_cast<std::size_t>(2 * level + 1)];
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
    // A table that cannot be decoded, and a level it has no entry for, send nothing.
    const auto threshold = tableThreshold(mode, variant, edition, level);
    if (!threshold)
        return 0;
    setBlock(6, *threshold);
    sendQuantizer(deviceLink());
    return *threshold;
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

// ---- Values read from the device ----------------------------------------------------------

namespace {
bool entryKnown(int entry)
{
    return commands::readBack().registerKnown[static_cast<std::size_t>(entry)];
}
} // namespace

bool QuillrayVQ3Controller::deviceValuesRead(EventGeneratorVQ3& l, const std::vector<int>& entries)
{
    // Each missing value is read once (one read may fill several).
    for (const int entry : entries) {
        if (entryKnown(entry))
            continue;
        if (const auto read = commands::readCommandFor(entry))
            commands::send(l, *read);
        if (!entryKnown(entry))
            return false;
        const int value = commands::readBack().registerCache[static_cast<std::size_t>(entry)];
        setBlock(static_cast<std::size_t>(entry), value);
        if (entry == 41)
            ui::antiIrLevel = value != 0 ? value : 6;
        if (entry == 39 && value != 255) {
            WrideStandDefautlts("CurtainType", value);
            ui::curtainTypeCode = value;
        }
    }
    return true;
}

bool QuillrayVQ3Controller::valuesReadBeforeWrite(EventGeneratorVQ3& l, const std::vector<int>& entries,
                                                  const std::string& what)
{
    if (deviceValuesRead(l, entries))
        return true;
    if (l.linkEnding() || l.HidStart() == 0)
        return false;   // the program ends or the device is gone: not the device's answer
    const std::string reason = what + " not sent: the device did not answer the read of the values it sends back.";
    platform::log::error(reason);
    deviceReadFailed(reason);
    return false;
}

std::vector<int> QuillrayVQ3Controller::profileReadEntries() const
{
    const auto lists = ui::editionLists();
    const int e = ui::editionIndex.load();
    if (lists->boolAt("ThisCurtainForJX?", e) || lists->boolAt("ThisCurtainForZAN?", e))
        return {41};
    return {41, 39};
}

bool QuillrayVQ3Controller::finishWrite(const DeviceWrite& write)
{
    return write.finish([this](const std::string& reason) { deviceWriteFailed(reason); },
                        [this](const std::string& reason) { deviceReadFailed(reason); });
}

// ---- Device work of the controls --------------------------------------------------------------

void QuillrayVQ3Controller::onDevice(std::function<void()> work)
{
    if (platform::isMainThread())
        runDeviceWork(std::move(work));
    else
        work();
}

void QuillrayVQ3Controller::afterDeviceWork(std::function<void()> work)
{
    onDevice([this, work = std::move(work)]() mutable { onMain(std::move(work)); });
}

void QuillrayVQ3Controller::onDevice(QWidget* control, std::function<void()> work)
{
    // The control shows that its work runs: disabled until it has run.
    QPointer<QWidget> held = platform::isMainThread() ? control : nullptr;
    if (held)
        held->setEnabled(false);
    onDevice(std::move(work));
    if (held)
        afterDeviceWork([held] {
            if (held)
                held->setEnabled(true);
        });
}

// ---- Profiles ------------------------------------------------------------------------------

void QuillrayVQ3Controller::PenModeType(int mode)
{
    // The device part never runs on the main thread: a call from there goes to the device
    // thread, whose windows work comes back.
    if (platform::isMainThread()) {
        // A reload asked for ends a running spot analysis at its next test, from now on.
        const int stored = mode == 0 ? getStandDefautlts("Operation Mode") : 0;
        if (ui::uiReady.load() == 1 && (mode != 0 || stored == 0 || stored == 1))
            uvc::analysisStop = 1;
        runDeviceWork([this, mode] { PenModeType(mode); });
        return;
    }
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
    if (ui::uiReady.load() == 1 && kind != Kind::None) {
        // A reload ends a running spot analysis at its next test.
        uvc::analysisStop = 1;
        DeviceWrite write(l, kind == Kind::Touch ? "The touch profile" : "The pen profile");
        // The profile sends back the device's anti-IR level and curtain type: read them again
        // where the read-back did not get them, and send nothing while they stay unread.
        if (write.read("its anti-IR level and curtain type", deviceValuesRead(l, profileReadEntries()))) {
            if (kind == Kind::Touch)
                loadTouchProfile(l, write);
            else
                loadPenProfile(l, write);
        }
        finishWrite(write);
    }
    finishProfile();
}

// A profile is sent in the Parts' order; the first command the device does not take ends it
// (the settings are then not saved, and "Operation Mode" keeps the mode the device last took).
void QuillrayVQ3Controller::loadTouchProfile(EventGeneratorVQ3& l, DeviceWrite& w)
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
    w.send("the quantizer threshold", [&] {
        if (!tableThreshold("touch", v, e, level))
            return false;
        readFixedThreshold("touch", v, e, level);
        return true;
    });
    setBlock(7, quantizerInt(*lists, "DynamicQuantizerPercentage", "touch", v, e));
    setBlock(8, quantizerInt(*lists, "DynamicMinimumAverage", "touch", v, e));
    setBlock(0, profileInt(*lists, "ADGADC", "touch", v, e));
    setBlock(1, profileInt(*lists, "AWB", "touch", v, e));
    setBlock(2, profileInt(*lists, "UpdateExposureTime", "touch", v, e));

    const bool newer = newerModel();
    if (newer) {
        w.send("the photo mode", [&] { l.UpdatePhotoMode(0xF1, 0, 0, 0); });
        w.send("the AD gain", [&] { l.ADGAGC(0x21, block(0)); });
    } else {
        w.send("the photo mode", [&] { l.UpdatePhotoMode(0xF1, 0, 1, 64); });
    }
    w.send("the quantizer", [&] { sendQuantizer(l); });
    setBlock(4, profileInt(*lists, "BackgroundRenoval", "touch", "", e));
    w.send("the AWB gain", [&] { l.AWBGain(0x31, block(1)); });
    w.send("the exposure time", [&] { l.UpdateExposureTime(0x11, block(2)); });
    w.send("the background removal", [&] { l.BackgroundRenoval(1, 1, block(4)); });
    w.send("the region gain", [&] { l.RegionGain(1, 1); });
    if (newer)
        setBlock(19, SmointNumber(0));
    w.send("the device mode", [&] { l.DeviceModeTP(1, ui::deviceModeSetting.load(), deviceModeForSystem()); });
    w.send("the lens calibration", [&] {
        l.LensCalibrationDriverlessModeEnable(1, 1, ui::osTypeSetting.load(), block(19), ui::antiIrLevel.load());
    });
    if (w.whole())
        link::device.setUpFor = link::SetUpForNothing;   // the normal mode is back
    w.send("the exposure trigger", [&] { l.ExposureTrigger(1, 1, ui::curtainTypeCode.load()); });
    if (newer) {
        w.send("the SNR gain", [&] { l.SnrGain(0x61, profileInt(*lists, "SNRgain", "touch", v, e)); });
        w.send("the main gain", [&] { l.gainMain(0x71, profileInt(*lists, "GainMain", "touch", v, e)); });
    }
    if (w.whole())
        WrideStandDefautlts("Operation Mode", 0);
    w.send("the settings save", [&] { l.SaveActiveSetting(1); });
    if (ui::hardwareVariant.load() >= 3 && ui::autoCalibrationOffered.load() != 1)
        onMain([this] {
            if (auto* matrix = LightPanel_ ? LightPanel_->control<RadioMatrix>("CalibrationPnambur") : nullptr) {
                matrix->selectCellAtRow(0);
                matrix->hide();
            }
        });
}

void QuillrayVQ3Controller::loadPenProfile(EventGeneratorVQ3& l, DeviceWrite& w)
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
    w.send("the quantizer threshold", [&] {
        if (!tableThreshold("pen", "", e, level))
            return false;
        readFixedThreshold("pen", "", e, level);
        return true;
    });
    setBlock(7, quantizerInt(*lists, "DynamicQuantizerPercentage", "pen", "", e));
    setBlock(8, quantizerInt(*lists, "DynamicMinimumAverage", "pen", "", e));
    w.send("the quantizer", [&] { sendQuantizer(l); });

    setBlock(2, profileInt(*lists, "UpdateExposureTime", "pen", "", e));
    w.send("the exposure time", [&] { l.UpdateExposureTime(0x11, block(2)); });
    setBlock(0, profileInt(*lists, "ADGADC", "pen", "", e));
    w.send("the AD gain", [&] { l.ADGAGC(0x21, block(0)); });
    setBlock(1, profileInt(*lists, "AWB", "pen", "", e));
    w.send("the AWB gain", [&] { l.AWBGain(0x31, block(1)); });

    const bool newer = newerModel();
    if (newer) {
        w.send("the photo mode", [&] { l.UpdatePhotoMode(0xF1, 0, 0, 0); });
        w.send("the SNR gain", [&] { l.SnrGain(0x61, profileInt(*lists, "SNRgain", "pen", "", e)); });
        w.send("the main gain", [&] { l.gainMain(0x71, profileInt(*lists, "GainMain", "pen", "", e)); });
    } else {
        w.send("the photo mode", [&] { l.UpdatePhotoMode(0xF1, 0, 1, 32); });
    }
    w.send("the background removal", [&] { l.BackgroundRenoval(1, 0, block(4)); });
    w.send("the region gain", [&] { l.RegionGain(1, 0); });
    if (newer)
        setBlock(19, SmointNumber(0));
    w.send("the device mode", [&] { l.DeviceModeTP(1, ui::deviceModeSetting.load(), deviceModeForSystem()); });
    w.send("the lens calibration", [&] {
        l.LensCalibrationDriverlessModeEnable(1, 1, ui::osTypeSetting.load(), block(19), ui::antiIrLevel.load());
    });
    if (w.whole())
        link::device.setUpFor = link::SetUpForNothing;   // the normal mode is back
    if (ui::panelMode.load() == 0 && w.whole())
        writeMaskTable(l, w, 0);
    w.send("the exposure trigger", [&] { l.ExposureTrigger(1, 0, ui::curtainTypeCode.load()); });
    if (w.whole())
        WrideStandDefautlts("Operation Mode", 1);
    w.send("the settings save", [&] { l.SaveActiveSetting(1); });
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
    // Showing the value is no move of the user's: the slider's action does not run for it.
    if (auto* s = qobject_cast<QSlider*>(slider)) {
        const QSignalBlocker quiet(s);
        s->setValue(value);
        s->setSliderPosition(value);
    }
}

// ---- Sensitivity ---------------------------------------------------------------------------

void QuillrayVQ3Controller::LansExposuretime(int level)
{
    if (platform::isMainThread()) {
        runDeviceWork([this, level] { LansExposuretime(level); });
        return;
    }
    const int n = std::min(level, 10);
    onMain([this, n] {
        if (auto* label = LightPanel_ ? LightPanel_->control<QWidget>("Chelp8") : nullptr)
            applyTitle(*label, setFontColor(Qt::AlignCenter, 16, Qt::white, QString::number(n)));
    });
    WrideStandDefautlts("Touch Sensitivity", n);
    thresholdForVariant(ui::profileVariant.load(), n - 1);
}

bool QuillrayVQ3Controller::writeSensitivity(int level, const char* what)
{
    auto& l = deviceLink();
    const int before = getStandDefautlts("Touch Sensitivity");
    const int variant = ui::profileVariant.load();
    WrideStandDefautlts("Touch Sensitivity", level);
    DeviceWrite w(l, what);
    // The threshold goes with the quantizer's other values as the block holds them: read again
    // where the device has not reported them, and nothing is sent while they stay unread.
    w.read("its quantizer", deviceValuesRead(l, {5, 7, 8}));
    w.send("the quantizer threshold", [&] {
        const int e = ui::editionIndex.load();
        const bool has = variant == 1   ? tableThreshold("pen", "", e, level - 1).has_value()
                         : variant == 2 ? tableThreshold("touch", "JX", e, level - 1).has_value()
                         : variant == 3 ? tableThreshold("touch", "ZAN", e, level - 1).has_value()
                                        : false;
        if (has)
            thresholdForVariant(variant, level - 1);
        return has;
    });
    w.send("the settings save", [&] { l.SaveActiveSetting(1); });
    if (finishWrite(w))
        return true;
    // The device keeps its threshold: so does the stored setting, which the sliders show. (With
    // no device the level stays stored: the next profile load sends it.)
    if (w.refused())
        WrideStandDefautlts("Touch Sensitivity", before);
    return false;
}

void QuillrayVQ3Controller::showStoredSensitivity()
{
    const int sensitivity = getStandDefautlts("Touch Sensitivity");
    if (LightPanel_)
        showSensitivity(LightPanel_->control<QWidget>("Chelp8"), LightPanel_->control<QWidget>("Chelp_A_8"), sensitivity);
    if (minUI_)
        showSensitivity(minUI_->control<QWidget>("Chelp8_1"), minUI_->control<QWidget>("Chelp_A_8_1"), sensitivity);
}

void QuillrayVQ3Controller::Chelp_A_8_adj()
{
    if (ui::uiReady.load() != 1 || !LightPanel_)
        return;
    applyTitle(*LightPanel_->control<QWidget>("Chelp8"), setFontColor(Qt::AlignCenter, 16, Qt::white, QString()));
    const int n = std::min(LightPanel_->control<QSlider>("Chelp_A_8")->value(), 10);
    onDevice([this, n] {
        writeSensitivity(n, "The touch sensitivity");
        onMain([this] { showStoredSensitivity(); });
    });
}

void QuillrayVQ3Controller::Chelp_A_8_1_adj()
{
    if (ui::uiReady.load() != 1 || !minUI_)
        return;
    auto* label = minUI_->control<QWidget>("Chelp8_1");
    const int n = minUI_->control<QSlider>("Chelp_A_8_1")->value();
    applyTitle(*label, setFontColor(Qt::AlignCenter, 16, Qt::white, QString()));
    onDevice([this, n] {
        writeSensitivity(n, "The touch sensitivity");
        onMain([this] { showStoredSensitivity(); });
    });
}

void QuillrayVQ3Controller::TH17(int level)
{
    onDevice([this, level] {
        ui::profileVariant = 1;
        writeSensitivity(level, "The touch sensitivity");
        onMain([this] {
            showStoredSensitivity();
            setStatusMenu();
        });
    });
}

void QuillrayVQ3Controller::OperationMode()
{
    startProgressBar(0);
    if (ui::uiReady.load() != 1) {
        startProgressBar(1);
        return;
    }
    auto* matrix = LightPanel_ ? LightPanel_->control<RadioMatrix>("OperationPnambur") : nullptr;
    const int mode = matrix && matrix->selectedRow() == 1 ? 2 : 1;
    onDevice(matrix, [this, mode] {
        PenModeType(mode);
        onMain([this] { startProgressBar(1); });
    });
}

void QuillrayVQ3Controller::USBReset()
{
    QWidget* button = LightPanel_ ? LightPanel_->control<QWidget>("RestoreDefaults") : nullptr;
    onDevice(button, [this] {
        auto& l = deviceLink();
        WrideStandDefautlts("Language Setting", 30);
        WrideStandDefautlts("Touch Sensitivity", 3);
        DeviceWrite w(l, "Restore Defaults");
        // The quantizer and the AWB gain go back as the device reported them.
        if (w.read("its quantizer and AWB gain", deviceValuesRead(l, {1, 5, 6, 7, 8})))
            w.send("the quantizer", [&] { sendQuantizer(l); });
        w.send("the AWB gain", [&] { l.AWBGain(0x31, block(1)); });
        writeMaskTable(l, w, 1);
        w.send("the settings save", [&] { l.SaveActiveSetting(1); });
        WrideStandDefautlts("Touch Area Setting", 0);
        WrideStandDefautlts("Calibration", 0);
        WrideStandDefautlts("StartMode", 0);
        const bool whole = finishWrite(w);

        // What shows the restored values shows them now: both sensitivity sliders, and the menu
        // built anew (its sensitivity check, the first language); the popup says it is done,
        // or (above) that the device did not take it.
        onMain([this, whole] {
            showStoredSensitivity();
            setStatusMenu();
            if (whole)
                TmessageInfo(kPopupDone, 0, 0);
        });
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
    // The curtain type and the anti-IR level are taken only as the device reported them: an
    // unanswered read leaves zeros or another device's values in the read-back, which would
    // replace the stored setting (the flows that send them read them again).
    if (b[39] != 255 && entryKnown(39))
        WrideStandDefautlts("CurtainType", b[39]);
    if (jx)
        ui::curtainTypeCode = lcd ? kCurtainZAN : kCurtainJX;
    else if (zan)
        ui::curtainTypeCode = lcd ? kCurtainJX : kCurtainZAN;
    else
        ui::curtainTypeCode = getStandDefautlts("CurtainType");
    const bool hdmi3 = b[40] != 0 || lists->boolAt("HDMI2JXProjector", e);
    if (entryKnown(41))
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
