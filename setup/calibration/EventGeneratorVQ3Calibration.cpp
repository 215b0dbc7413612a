// Calibration targets and the calibration record of the device link.
#include "setup/device/EventGeneratorVQ3.h"

#include "setup/calibration/CalibrationState.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <string>

namespace tessivane {

namespace {
// The edition's entry of "manucalibrationOffset" for the current mounting: the first
// dictionary for ceiling mounting (1), the second otherwise.
const platform::PropertyList& offsetEntry(const platform::PropertyList& vq, int edition)
{
    const std::size_t mounting = link::device.mountingMode.load() == 1 ? 0 : 1;
    return vq.get("manucalibrationOffset").at(static_cast<std::size_t>(std::max(edition, 0))).at(mounting);
}
} // namespace

calib::PercentPoint EventGeneratorVQ3::screenRatio(int count)
{
    if (auto dd = deviceDelegate())
        if (auto chosen = dd->nsreencopy_())
            link::setSelectedScreen(*chosen);
    const link::ScreenFrame screen = link::selectedScreen();
    const double width = screen.valid ? screen.width : 0.0;
    const double height = screen.valid ? screen.height : 0.0;

    const int edition = link::device.linkEditionIndex.load();
    double autoInset = 0, manualInset = 0;
    if (edition >= 0) {
        link::tables().with([&](const link::Tables& t) {
            autoInset = t.editionSettings.get("autoPatternXY").at(static_cast<std::size_t>(edition)).real();
            manualInset = t.editionSettings.get("manuPatternXY").at(static_cast<std::size_t>(edition)).real();
        });
    }
    calib::calibrationTables().with([&](calib::CalibrationTables& t) {
        t.calibrationPointCount = count == 0 ? calib::kNineTargets : count;
        t.selectedScreenSize = {width, height};
        t.autoTargetSpotSize = {width / 800.0 * 31.25, height / 600.0 * 37.5};
        t.autoPatternInset = autoInset;
        t.manualPatternInset = manualInset;
    });
    manuOfset(0);
    manuOfset(1);

    return calib::calibrationTables().with([&](calib::CalibrationTables& t) {
        if (t.calibrationPointCount == calib::kNineTargets) {
            const auto autoTargets = calib::nineTargets(t.autoPatternInset);
            const auto manualTargets = calib::nineTargets(t.manualPatternInset);
            const auto displayed = calib::displayedTargets(t.manualPatternInset, t.manualTargetOffsets);
            std::copy(autoTargets.begin(), autoTargets.end(), t.autoTargetTable.begin());
            std::copy(manualTargets.begin(), manualTargets.end(), t.manualTargetTable.begin());
            std::copy(displayed.begin(), displayed.end(), t.displayedTargetTable.begin());
        }
        const int spots = std::min(t.calibrationPointCount, calib::kMaxTargets);
        for (int i = 0; i < spots; ++i) {
            const auto& target = t.autoTargetTable[static_cast<std::size_t>(i)];
            t.autoTargetSpots[static_cast<std::size_t>(i)] = {
                width * target.x / 100.0 - t.autoTargetSpotSize.x / 2.0,
                height - height * target.y / 100.0 - t.autoTargetSpotSize.y / 2.0};
        }
        return t.manualTargetOffsets[0];
    });
}

void EventGeneratorVQ3::manuOfset(int axis)
{
    const int edition = link::device.linkEditionIndex.load();
    std::string text;
    const bool listed = link::tables().with([&](const link::Tables& t) {
        const auto& value = offsetEntry(t.editionSettings, edition).get(axis == 0 ? "x" : "y");
        if (edition < 0 || !value.isString())
            return false;
        text = value.string();
        return true;
    });
    if (!listed)
        return;   // no list: the offsets stay as they were
    calib::calibrationTables().with([&](calib::CalibrationTables& t) {
        calib::parseOffsetList(text, axis, t.manualTargetOffsets);
    });
}

void EventGeneratorVQ3::calibNumber_()
{
    // One target back, never before the first.
    int index = link::points.calibrationPointIndex.load();
    while (index > 0 && !link::points.calibrationPointIndex.compare_exchange_weak(index, index - 1)) {
    }
    // The raw pen samples gathered for the abandoned target go; the points thread owns the
    // queue, so it empties it before its next use.
    touchDecoder_.requestRawQueueClear();
    if (auto controller = VornDelegate())
        controller->themTargetold();
}

void EventGeneratorVQ3::saveCalibration()
{
    sleepTime(0.05);
    int count = 0;
    calib::calibrationTables().with([&](calib::CalibrationTables& t) { count = t.calibrationPointCount; });
    // The record and the mask after it reach the device both, or the failure is said: a
    // device that missed the record goes on with its last calibration.
    std::string missed;
    if (count == 9) {
        WriteCalibrationPoints(count);
        if (!lastCommandAccepted())
            missed = "the calibration record";
    }
    // The mask goes back from the host's table, which is written only when it is the
    // device's (read since it was connected): any other would overwrite the touch area the
    // device keeps, which it then goes on with.
    if (missed.empty() && maskTableReadFromDevice(link::transport.maskReadFromDevice)) {
        ImageMask(1, 1, 0, nullptr);
        if (!lastCommandAccepted())
            missed = "the touch area after the calibration record";
    } else if (missed.empty()) {
        platform::log::warning("The touch area was not written after the calibration record: the device's own could "
                               "not be read, so it keeps it.");
    }
    if (!missed.empty() && lastCommandCutByEnd()) {
        // Our own end stopped the save, not the device: nothing of it was sent.
        platform::log::info("Calibration not saved: the program ends before " + missed
                            + " was sent; the device keeps its last calibration.");
    } else if (!missed.empty()) {
        const std::string reason = "Calibration not saved whole: the device did not take " + missed + ".";
        platform::log::error(reason);
        if (auto controller = VornDelegate())
            controller->deviceWriteFailed(reason);
    }
    sleepTime(0.05);
    startHIDMode();
    sleepTime(0.1);
    if (auto controller = VornDelegate())
        controller->PenModeType(0);
    setDelegate(nullptr);
    sleepTime(0.1);
}

void EventGeneratorVQ3::writeCalibrationRecordEntry(int slot, double sampleX, double sampleY,
                                                    const calib::PercentPoint& target)
{
    if (slot < 0 || slot >= calib::kMaxTargets)
        return;
    calib::calibrationTables().with([&](calib::CalibrationTables& t) {
        t.calibrationRecord[static_cast<std::size_t>(slot)] = calib::recordEntry(sampleX, sampleY, target);
    });
}

} // namespace tessivane
