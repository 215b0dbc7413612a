// The controller's gain-table operations: reading table files, the working table the preview
// applies, the read-back dump, the combined table and the region gains for an upload, and the
// debug window's region-gain actions.
#include "setup/app/QuillrayVQ3Controller.h"

#include "setup/app/ControllerState.h"
#include "setup/app/DebugWindows.h"
#include "setup/app/SetupTexts.h"
#include "setup/app/LightPanel.h"
#include "setup/app/RadioMatrix.h"
#include "setup/app/RegionGainFields.h"
#include "setup/calibration/CameraState.h"
#include "setup/calibration/DebugImages.h"
#include "setup/calibration/GainTableComputation.h"
#include "setup/calibration/GainTableFiles.h"
#include "setup/calibration/GainTableState.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Services.h"

#include <QLabel>
#include <QPointer>

#include <filesystem>
#include <string>

namespace tessivane {

namespace {

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

constexpr int kGainTableNotUploadedPopup = 106;
constexpr int kDeviceWriteFailedPopup = 107;
constexpr int kWriteOutcomeUnknownPopup = 108;
constexpr int kDumpChunks = 256;
constexpr int kChunksPerLine = 4;
// Names tried past the counter before a dump gives up.
constexpr int kDumpNameAttempts = 1000;

std::string resourceTablePath(const char* name)
{
    return platform::Services::get<platform::Bundle>().pathForReadingResource(name, calib::kGainTableType);
}
std::vector<std::int32_t> readResourceTable(const char* name) { return calib::readGainTableFile(resourceTablePath(name)); }
// The tables the combined table starts from are read whole or not at all.
std::vector<std::int32_t> readBaseTable(const char* name) { return calib::readWholeGainTableFile(resourceTablePath(name)); }

} // namespace

std::vector<std::int32_t> QuillrayVQ3Controller::fileRead(const std::string& path) { return calib::readGainTableFile(path); }

void QuillrayVQ3Controller::readGainTableVQ()
{
    const int w = ui::sensorWidth.load();
    const int h = ui::sensorHeight.load();
    camera::setImageBuffer(std::make_shared<platform::GreyFrame>(w, h));
    const std::size_t pixels = static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0));
    camera::setLiveViewMap(std::make_shared<camera::GreyMap>(pixels, 0));
    camera::setGainViewMap(std::make_shared<camera::GreyMap>(pixels, 0));

    const bool newer = newerModel();
    const auto file = readResourceTable(newer ? calib::kNewerResultTable : calib::kOlderResultTable);
    const bool shiftDown = !newer && link::device.mountingMode.load() != 3;
    calib::gainTable().set(calib::displayGainTable(file, shiftDown));
}

void QuillrayVQ3Controller::ReadGainTable_SW()
{
    if (ui::uiReady.load() != 1 || ui::debugWindowEnabled.load() != 1)
        return;
    const auto when = gainTableDumpClock();
    // The dump runs on the device thread, one after the other (each takes the name the last one
    // left free); the button stays disabled until it ended, and the window says how it ended.
    QWidget* button = DebugWindows_ ? DebugWindows_->control<QWidget>("ReadGainTable_SW") : nullptr;
    onDevice(button, [this, when] {
        // A name left by an earlier run of the same day is not appended to: the counter steps on.
        std::string path;
        int counter = calib::gainTableDumpCounter.load();
        for (int attempt = 0; attempt < kDumpNameAttempts; ++attempt, ++counter) {
            path = calib::debugFilePath(calib::gainTableDumpName(when, counter));
            if (path.empty()) {
                platform::log::error("Gain table dump: the folder \"message\" cannot be created.");
                onMain([this] { showGainTableDump(std::nullopt); });
                return;
            }
            std::error_code error;
            if (!std::filesystem::exists(path, error) && !error)
                break;
            path.clear();
        }
        if (path.empty()) {
            platform::log::error("Gain table dump: no free file name in the folder \"message\".");
            onMain([this] { showGainTableDump(std::nullopt); });
            return;
        }

        auto& l = deviceLink();
        std::string text;
        std::int32_t line[kChunksPerLine * 32];
        int unanswered = 0;
        for (int k = 0; k < kDumpChunks; ++k) {
            if (closing_.load()) {
                platform::log::info("Gain table dump " + path + " not written: the program ends.");
                return;
            }
            const std::array<int, 32> chunk = l.ReadGainTableOperationFeatures(k * 32);
            // A chunk the device did not answer is dumped as the read returned it (zeros).
            if (!l.lastCommandAccepted())
                ++unanswered;
            std::copy(chunk.begin(), chunk.end(), line + (k % kChunksPerLine) * 32);
            if (k % kChunksPerLine == kChunksPerLine - 1)
                text += calib::gainTableLine(line, kChunksPerLine * 32);
        }
        if (const auto result = platform::writeFileAtomically(path, text); !result.ok()) {
            platform::log::error("Gain table dump " + path + " not written: " + result.error);
            onMain([this] { showGainTableDump(std::nullopt); });
            return;
        }
        calib::gainTableDumpCounter = counter + 1;
        if (unanswered > 0)
            platform::log::warning("Gain table dump " + path + ": " + std::to_string(unanswered) + " of "
                                   + std::to_string(kDumpChunks) + " chunks were not answered and hold zeros.");
        platform::log::info("Gain table dump written to " + path + ".");
        onMain([this, path] { showGainTableDump(path); });
    });
}

void QuillrayVQ3Controller::showGainTableDump(const std::optional<std::string>& path)
{
    auto* echo = DebugWindows_ ? DebugWindows_->control<QLabel>("Command_Code2") : nullptr;
    if (!echo)
        return;
    const QString text = path ? qs(localizedText(texts::GainTableRead)) + QStringLiteral(" ") + QString::fromStdString(*path)
                              : qs(localizedText(texts::GainTableNotRead));
    echo->setText(text);
}

std::vector<std::uint32_t> QuillrayVQ3Controller::regionGain_()
{
    const int mounting = link::device.mountingMode.load();
    if (newerModel()) {
        if (calib::regionGainSource.load() == 1)
            return std::vector<std::uint32_t>(calib::kGainCells, 0);
        return calib::newerCombinedTable(readBaseTable(mounting == 3 ? calib::kNewerCeilingTable : calib::kNewerOtherTable));
    }
    const auto base = readBaseTable(calib::kOlderBaseTable);
    const auto adjustment = readBaseTable(calib::kOlderAdjustTable);
    if (calib::regionGainSource.load() == 1) {
        const camera::RegionTables region = camera::regionTables();
        return calib::olderRegionWeightedTable(base, adjustment, region.cells, region.factors,
                                               ui::sensorWidth.load(), mounting);
    }
    return calib::olderPlainTable(base, adjustment);
}

// The link kept a table without gains from the device and from the result file; the popup
// says so (the link has logged the reason).
void QuillrayVQ3Controller::gainTableNotUploaded(const std::string&) { TmessageInfo(kGainTableNotUploadedPopup, 0, 0); }

// The link logged what was not written; the popup says that the device did not take it, or,
// when the write's replies could not be read (garbage, or none), that this is not known: the
// device may have taken it. The call comes on the thread of the failed command.
void QuillrayVQ3Controller::deviceWriteFailed(const std::string&)
{
    using Outcome = EventGeneratorVQ3::ReplyOutcome;
    const Outcome outcome = EventGeneratorVQ3::lastReplyOutcome();
    const bool unknown = outcome == Outcome::Garbage || outcome == Outcome::Silent;
    if (unknown)
        platform::log::error("Whether the device took the write is not known: its replies could not be read.");
    TmessageInfo(unknown ? kWriteOutcomeUnknownPopup : kDeviceWriteFailedPopup, 0, 0);
}

// Nothing was written: the device keeps what it had, as the popup says.
void QuillrayVQ3Controller::deviceReadFailed(const std::string&) { TmessageInfo(kDeviceWriteFailedPopup, 0, 0); }

std::array<std::uint32_t, 24> QuillrayVQ3Controller::regionTableGain_()
{
    const auto fields = ui::regionGainFields().snapshot();
    std::array<std::uint32_t, 24> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::uint32_t>(fields.values[i]);
    return values;
}

void QuillrayVQ3Controller::WriteRegionGainTData_()
{
    const auto codes = ui::editionLists()->textTableAt("RangeGainMaxData", ui::editionIndex.load());
    if (!codes)
        return;
    const int count = newerModel() ? 24 : 16;
    ui::regionGainFields().set({calib::regionValuesFromText(*codes, count), count});
}

void QuillrayVQ3Controller::Writeregiongain()
{
    bool automatic = false;
    if (LightPanel_)
        if (auto* choice = LightPanel_->control<RadioMatrix>("CalibrationPnambur"))
            automatic = choice->selectedRow() == 0;   // the cell autoP1
    calib::regionGainSource = newerModel() || automatic ? 2 : 1;
    MeWriteregiongain();
}

void QuillrayVQ3Controller::MeWriteregiongain()
{
    // The device's table becomes editor points, which are saved back as editor points (source
    // 0); uploading with mode 1 follows the save. On the device thread, the pause too; the
    // window's two region-gain buttons wait for it.
    std::vector<QPointer<QWidget>> buttons;
    if (DebugWindows_ && platform::isMainThread())
        for (const char* name : {"Writeregiongain", "MeWriteregiongain"})
            if (auto* b = DebugWindows_->control<QWidget>(name)) {
                b->setEnabled(false);
                buttons.emplace_back(b);
            }
    onDevice([] {
        auto& l = deviceLink();
        l.TouchAdjectPriverMake(0);
        EventGeneratorVQ3::sleepTime(89.9);
        l.saveMasks(0, 1, 1);
    });
    if (!buttons.empty())
        afterDeviceWork([buttons] {
            for (const auto& b : buttons)
                if (b)
                    b->setEnabled(true);
        });
}

} // namespace tessivane
