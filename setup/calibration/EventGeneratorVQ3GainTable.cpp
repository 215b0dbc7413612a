// Gain tables on the device: the table files the writers save, the upload thread with its
// three writers, and the mode switch.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EditionConfig.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"
#include "setup/device/ThreadEnd.h"

#include "setup/calibration/AnalysisState.h"
#include "setup/calibration/GainTableComputation.h"
#include "setup/calibration/GainTableFiles.h"
#include "setup/calibration/GainTableState.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RegularFile.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessivane {

namespace {

using namespace std::chrono_literals;

constexpr int kUploadRunning = 21;
constexpr int kChunkBytes = 32;
// Chunks 0 to 248: the last 224 bytes (row 62 from column 32 on, and row 63) are not sent.
constexpr int kUploadChunks = 249;
constexpr int kMonitorSteps = 200;
// The cell the newer writer tests before it keeps a measured table.
constexpr std::size_t kMeasuredProbeCell = 30 * calib::kGainColumns + 35;
constexpr int kOlderPidLimit = 1280;

// The upload thread's stop flag (none on other threads: a writer called directly runs through).
thread_local const std::atomic<bool>* uploadStop = nullptr;
bool stopping() { return uploadStop && uploadStop->load(); }

// Sleeps in steps of at most 50 ms; false when the upload is told to stop meanwhile.
bool pause(std::chrono::microseconds duration)
{
    while (duration.count() > 0) {
        if (stopping())
            return false;
        const auto step = std::min<std::chrono::microseconds>(duration, 50ms);
        platform::sleepFor(step);
        duration -= step;
    }
    return !stopping();
}

bool newerModel() { return isNewGeneration(link::device.devicePid.load(), link::device.pidRangeLimit.load()); }

// The automatic calibration's table when it was measured.
std::optional<calib::GainBytes> measuredAutoGainTable()
{
    const calib::AnalysisTables t = calib::analysisSnapshot();
    if (!t.autoGainTable || !t.autoGainTableMeasured || t.autoGainTable->size() < calib::kGainCells)
        return std::nullopt;
    calib::GainBytes bytes{};
    std::copy_n(t.autoGainTable->begin(), bytes.size(), bytes.begin());
    return bytes;
}
bool autoGainTableExists() { return calib::analysisSnapshot().autoGainTable != nullptr; }

// The low bytes of the controller's combined table; nothing without a controller or a table.
std::optional<calib::GainBytes> combinedTable(QuillrayVQ3CallbackProtocol* controller)
{
    const std::vector<std::uint32_t> combined = controller ? controller->regionGain_() : std::vector<std::uint32_t>{};
    if (combined.size() < static_cast<std::size_t>(calib::kGainCells)) {
        platform::log::warning("Gain table upload: the controller gave no combined table.");
        return std::nullopt;
    }
    return calib::lowBytes(combined);
}

bool allZero(const calib::GainBytes& table)
{
    return std::all_of(table.begin(), table.end(), [](std::uint8_t b) { return b == 0; });
}

// A table without a single gain comes from a base table that is missing, unreadable or empty,
// or from regions that no automatic calibration has measured yet. Uploaded, it would leave the
// device seeing no touch at all; saved, it would replace the last good result file. Neither
// happens, and the user is told.
bool refuseEmpty(const calib::GainBytes& table, QuillrayVQ3CallbackProtocol* controller)
{
    if (!allZero(table))
        return false;
    const std::string reason = "Gain table not uploaded: it holds no gain (its table file is missing, unreadable or "
                               "all zero, or no automatic calibration has measured it yet); the device's table and "
                               "the result file stay as they were.";
    platform::log::error(reason);
    if (controller)
        controller->gainTableNotUploaded(reason);
    return true;
}

// The writable copies of the base tables as they were before a writer saved a measured table,
// put back when the upload does not reach the device: the host then keeps what the device has.
class KeptBaseTables {
public:
    KeptBaseTables()
    {
        const auto& bundle = platform::Services::get<platform::Bundle>();
        for (const char* name : {calib::kOlderBaseTable, calib::kNewerCeilingTable, calib::kNewerOtherTable}) {
            Kept kept;
            kept.path = bundle.writablePathForResource(name, calib::kGainTableType);
            if (kept.path.empty())
                continue;
            const platform::RegularFileRead file = platform::readRegularFile(kept.path, calib::kGainFileMaxBytes);
            if (file.ok())
                kept.bytes = file.bytes;
            else if (file.status != platform::RegularFileRead::Status::NotFound)
                continue;   // not a file the writer replaces
            kept_.push_back(std::move(kept));
        }
    }

    void restore() const
    {
        for (const Kept& kept : kept_) {
            if (!kept.bytes) {
                std::error_code ignored;
                std::filesystem::remove(kept.path, ignored);
            } else if (const auto result = platform::writeFileAtomically(kept.path, *kept.bytes); !result.ok()) {
                platform::log::error("Gain table " + kept.path + " not put back: " + result.error);
            }
        }
    }

private:
    struct Kept {
        std::string path;
        std::optional<std::string> bytes;   // none: there was no file
    };
    std::vector<Kept> kept_;
};

// Holds the points thread off the HID queue while a writer sends.
class PollingPause {
public:
    PollingPause() : previous_(link::points.pointsPollingPaused.exchange(1)) {}
    ~PollingPause() { link::points.pointsPollingPaused = previous_; }
    PollingPause(const PollingPause&) = delete;
    PollingPause& operator=(const PollingPause&) = delete;

private:
    int previous_;
};

} // namespace

// ---- Table files ----------------------------------------------------------------------------

void EventGeneratorVQ3::ConversionSaveDemoRegionGainTable(const std::uint8_t* table, int which)
{
    if (!table || (which != 0 && which != 1))
        return;
    const bool older = link::device.devicePid.load() < kOlderPidLimit;
    const bool ceiling = link::device.mountingMode.load() == 3;
    const char* name = which == 1 ? (older ? calib::kOlderResultTable : calib::kNewerResultTable)
                                  : older ? calib::kOlderBaseTable
                                          : (ceiling ? calib::kNewerCeilingTable : calib::kNewerOtherTable);
    const auto& bundle = platform::Services::get<platform::Bundle>();
    if (bundle.pathForReadingResource(name, calib::kGainTableType).empty()) {
        platform::log::warning(std::string("Gain table ") + name + ".csv is not among the resources: not written.");
        return;
    }
    const std::string path = bundle.writablePathForResource(name, calib::kGainTableType);
    if (path.empty()) {
        platform::log::error(std::string("Gain table ") + name + ".csv: no writable folder.");
        return;
    }
    // Older models not mounted on the ceiling keep their tables two rows further up.
    const int firstRow = older && !ceiling ? 2 : 0;
    if (const auto result = platform::writeFileAtomically(path, calib::gainTableText(table, firstRow)); !result.ok())
        platform::log::error("Gain table " + path + " not written: " + result.error);
}

// ---- Mode switch --------------------------------------------------------------------------------

void EventGeneratorVQ3::SwitchAutoGainTable(int mode, signed char argument)
{
    link::points.pointsThreadMode = link::PointsMode::ParkPointer;
    link::device.gainTableMode = mode;
    calib::gainTableArgument = argument;
}

// ---- Upload thread ------------------------------------------------------------------------------

void EventGeneratorVQ3::startWriteRanigGain()
{
    // Once the program ends, no upload starts.
    if (linkEnding())
        return;
    std::lock_guard lock(gainUploadMutex_);
    if (!gainUploadStop_)
        gainUploadStop_ = std::make_shared<std::atomic<bool>>(false);
    WorkerThread previous = std::move(gainUploadThread_);
    gainUploadThread_ = WorkerThread([this, stop = gainUploadStop_, previous = std::move(previous)]() mutable {
        // One upload at a time: the device takes the chunks of one table until its commit.
        if (previous.joinable())
            previous.joinWithin("previous gain-table upload", std::chrono::minutes(1));
        if (stop->load())
            return;
        uploadStop = stop.get();
        writeRanigGain(0);
        uploadStop = nullptr;
    });
}

void EventGeneratorVQ3::joinGainTableUpload()
{
    WorkerThread thread;
    {
        std::lock_guard lock(gainUploadMutex_);
        if (gainUploadStop_)
            *gainUploadStop_ = true;
        gainUploadStop_.reset();
        thread = std::move(gainUploadThread_);
    }
    thread.joinWithin("gain-table upload");
}

void EventGeneratorVQ3::writeRanigGain(int)
{
    const int mode = link::device.gainTableMode.load();
    if (mode < 0)
        return;
    const bool newer = newerModel();
    std::chrono::microseconds afterWriter = 50ms;
    if (mode == 0) {
        const int variant = link::device.hardwareVariant.load();
        if (newer && variant != 3 && variant != 4) {
            if (variant == 2) {
                WriteGainTableOperationFeatures(0);
            } else {
                WriteGainTableVQ16OperationFeatures(0);
                afterWriter = 150ms;
            }
        } else {
            afterWriter = 0us;
        }
    } else if (newer) {
        WriteGainTableVQ16OperationFeatures(0);
    } else {
        WriteGainTable3OperationFeatures(0);
    }

    const auto finish = [] {
        if (link::transport.linkInfoCode.load() == kUploadRunning)
            link::transport.linkInfoCode = 0;
    };
    if (!pause(afterWriter))
        return finish();
    link::transport.linkInfoCode = kUploadRunning;
    if (mode == 0) {
        // The controller's monitor takes the code and clears it; after 10 s the thread does.
        for (int step = 0; step < kMonitorSteps && link::transport.linkInfoCode.load() == kUploadRunning; ++step)
            if (!pause(50ms))
                return finish();
        finish();
    }
    if (stopping())
        return finish();
    if (auto controller = VornDelegate())
        controller->PenModeType(0);
    MouseCenter();
    Autowindowrelease();
    if (!pause(500ms))
        return finish();
    Touchwindowrelease();
    MouseCenter();
    link::transport.linkInfoCode = 0;
}

bool EventGeneratorVQ3::uploadGainTable(const std::uint8_t* table, bool paced)
{
    PollingPause paused;
    const auto notWritten = [this](const std::string& what) {
        const std::string reason = "Gain table not written: the device did not take " + what
                                 + "; the table is not committed, the device keeps its last table and the table "
                                   "files stay as they were.";
        platform::log::error(reason);
        if (auto controller = VornDelegate())
            controller->deviceWriteFailed(reason);
        return false;
    };
    std::uint8_t chunk[kChunkBytes];
    for (int k = 0; k < kUploadChunks; ++k) {
        // A removal ends the upload; an unfinished table is not committed.
        if (stopping())
            return false;
        for (int i = 0; i < kChunkBytes; ++i) {
            const std::uint8_t b = table[k * kChunkBytes + i];
            chunk[i] = paced ? calib::raisedGain(b) : b;
        }
        GainTableOperationFeatures(1, k * kChunkBytes, chunk);
        // A table with a chunk missing is no table: it is not committed.
        if (!lastCommandAccepted())
            return notWritten("the chunk at byte " + std::to_string(k * kChunkBytes));
        if (paced && !pause(5ms))
            return false;
    }
    if (paced && !pause(5ms))
        return false;
    GainTableOperationFeatures(2, 0, nullptr);
    if (!lastCommandAccepted())
        return notWritten("the commit");
    return true;
}

void EventGeneratorVQ3::WriteGainTableVQ16OperationFeatures(int)
{
    if (!autoGainTableExists())
        return;
    const KeptBaseTables kept;
    // Only a table the automatic calibration measured becomes the base table; a zero-filled
    // one would replace the file's gains with nothing.
    if (const auto measured = measuredAutoGainTable(); measured && (*measured)[kMeasuredProbeCell] != 0)
        ConversionSaveDemoRegionGainTable(measured->data(), 0);
    const auto controller = VornDelegate();
    const auto table = combinedTable(controller.get());
    if (!table || refuseEmpty(*table, controller.get()))
        return;
    // The result file is the device's table: it is saved once the device has it whole.
    if (!uploadGainTable(table->data(), true))
        return kept.restore();
    ConversionSaveDemoRegionGainTable(table->data(), 1);
}

void EventGeneratorVQ3::WriteGainTable3OperationFeatures(int)
{
    const KeptBaseTables kept;
    if (const auto measured = measuredAutoGainTable())
        ConversionSaveDemoRegionGainTable(measured->data(), 0);
    const auto controller = VornDelegate();
    const auto table = combinedTable(controller.get());
    if (!table || refuseEmpty(*table, controller.get()))
        return;
    // The shaping keeps only rows in use: a table with none would go out as zeros too.
    const calib::GainBytes shaped = calib::olderUploadTable(*table);
    if (refuseEmpty(shaped, controller.get()))
        return;
    if (!uploadGainTable(shaped.data(), true))
        return kept.restore();
    ConversionSaveDemoRegionGainTable(table->data(), 1);
}

void EventGeneratorVQ3::WriteGainTableOperationFeatures(int)
{
    const int mounting = link::device.mountingMode.load();
    if (link::editionInteger("ThreeInOneToSW_INFO") == 1)
        SW_INFO(1, mounting == 1 ? 0x30 : 0x31);
    const auto controller = VornDelegate();
    const std::array<std::uint32_t, 24> fields = controller ? controller->regionTableGain_() : std::array<std::uint32_t, 24>{};
    std::array<int, 24> values{};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int>(fields[mounting == 1 ? values.size() - 1 - i : i]);
    const auto cache = commands::readBack().registerCache;
    calib::TouchAreaOutline points{};
    for (std::size_t k = 0; k < 4; ++k) {
        points[k] = {static_cast<double>(cache[20 + 2 * k]), static_cast<double>(cache[21 + 2 * k])};
        points[4 + k] = {static_cast<double>(cache[31 + 2 * k]), static_cast<double>(cache[32 + 2 * k])};
    }
    const calib::GainBytes table = calib::regionWriterTable(values, points, mounting);
    uploadGainTable(table.data(), false);
}

} // namespace tessivane
