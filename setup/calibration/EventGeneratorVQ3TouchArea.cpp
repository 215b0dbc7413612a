// Touch-area points and the device mask table: the scale array, the table read into points,
// the save that writes points into the device, the default rectangle and the table derived
// from the calibration record.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EditionConfig.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/TouchAreaState.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <string>

namespace tessivane {

namespace {

constexpr int kOpenEditor = 421;
constexpr int kMaskSaveRunning = 201;

bool newGeneration() { return isNewGeneration(link::device.devicePid.load(), link::device.pidRangeLimit.load()); }
bool variantIn(int low, int high)
{
    const int v = link::device.hardwareVariant.load();
    return v >= low && v <= high;
}

// The corners P1, P3, P5, P7 as the four points of a four-point mask.
constexpr std::array<int, 4> kCorners{0, 2, 4, 6};

const char* spaceName(std::size_t index)
{
    switch (index) {
    case 0: return "editor units with y up";
    case 1: return "editor units with y down";
    default: return "camera pixels";
    }
}

} // namespace

// The table's points and the editor use four points on older models and on hardware
// variants 3 to 5.
bool EventGeneratorVQ3::fourPointMask() const { return !newGeneration() || variantIn(3, 5); }

calib::MaskScale EventGeneratorVQ3::MaskPoint(int)
{
    if (auto dd = deviceDelegate())
        if (auto chosen = dd->nsreencopy_())
            link::setSelectedScreen(*chosen);
    const link::ScreenFrame screen = link::selectedScreen();
    const calib::MaskScale scale = calib::maskScale(link::device.sensorWidth.load(), link::device.sensorHeight.load(),
                                                    screen.valid ? screen.width : 0.0,
                                                    screen.valid ? screen.height : 0.0);
    return calib::touchAreaTables().with([&](calib::TouchAreaTables& t) {
        t.maskEditorWidth = scale.editorWidth();
        t.maskEditorHeight = scale.editorHeight();
        return scale;
    });
}

void EventGeneratorVQ3::TouchAdjectPriverMake(int mode)
{
    const calib::MaskScale scale = MaskPoint();
    link::ScreenFrame area;
    if (auto dd = deviceDelegate())
        area = dd->AreaImageNsRct();
    calib::MaskCells cells;
    link::tables().with([&](link::Tables& t) { cells = t.maskTable; });

    const bool four = fourPointMask();
    calib::PointSet<calib::EditorPtDown> down{};
    std::array<std::optional<calib::MaskUnits>, calib::kTouchAreaPointCount> read{};
    auto take = [&](std::size_t point, int maskPoint) {
        read[point] = calib::maskPoint(cells, maskPoint);
        down[point] = calib::editorFromMask(*read[point], scale);
    };
    if (four) {
        for (int k = 0; k < 4; ++k)
            take(static_cast<std::size_t>(kCorners[static_cast<std::size_t>(k)]), k + 1);
    } else {
        for (int k = 0; k < calib::kTouchAreaPointCount; ++k)
            take(static_cast<std::size_t>(k), k + 1);
    }
    calib::touchAreaTables().with([&](calib::TouchAreaTables& t) {
        t.maskEditorOriginX = area.valid ? area.x : 0.0;
        t.maskEditorOriginY = area.valid ? area.y : 0.0;
    });

    std::function<void()> openEditor, touchMake;
    {
        std::lock_guard lock(touchAreaHooksMutex_);
        openEditor = openTouchAreaEditor_;
        touchMake = touchMake_;
    }
    if (mode == kOpenEditor && openEditor)
        openEditor();

    calib::PointSet<calib::EditorPtUp> up{};
    for (std::size_t i = 0; i < up.size(); ++i)
        up[i] = calib::flipUp(down[i], scale);
    if (four)
        for (int corner : kCorners)
            up[static_cast<std::size_t>(corner + 1)] = up[static_cast<std::size_t>(corner)];
    calib::touchAreaTables().with([&](calib::TouchAreaTables& t) {
        t.touchAreaPoints = up;
        t.readPoints = up;
        t.readMask = read;
    });

    if (mode == kOpenEditor) {
        link::device.autoFormMode = 1;
        if (touchMake)
            touchMake();
    }
}

bool EventGeneratorVQ3::saveMasks(int source, long, int gainMode)
{
    // Source 1 counts hardware variant 5 as eight points: its automatic touch area puts the
    // corners into P1 to P4 and zeroes P5 to P8.
    const bool four = source == 1 ? (!newGeneration() || variantIn(3, 4)) : fourPointMask();
    const calib::TouchAreaPoints points = calib::touchAreaSnapshot().touchAreaPoints;
    // The editor's points for source 0; for source 1 the newer models' camera pixels (all
    // eight, or the corners of a four-point mask) or the older models' corners in editor
    // units with y down.
    const std::size_t expected = source == 0 ? 0 : (four && points.index() != 2 ? 1 : 2);
    if (points.index() != expected) {
        platform::log::error(std::string("Touch area not saved: source ") + std::to_string(source) + " takes "
                             + spaceName(expected) + ", the points are in " + spaceName(points.index()) + ".");
        return false;
    }

    link::transport.linkInfoCode = kMaskSaveRunning;
    const calib::MaskScale scale = MaskPoint();
    std::array<calib::MaskUnits, calib::kTouchAreaPointCount> mask{};
    // The mask points from the points used, in order: all eight, or the four corners with
    // mask points 5 to 8 zero.
    auto fill = [&](auto convert) {
        if (four) {
            for (std::size_t k = 0; k < 4; ++k)
                mask[k] = convert(static_cast<std::size_t>(kCorners[k]));
        } else {
            for (std::size_t k = 0; k < mask.size(); ++k)
                mask[k] = convert(k);
        }
    };
    if (source == 0) {
        // A point the editor did not move keeps the mask value it was read from: converting
        // it there and back would truncate it by a unit on most screens.
        const calib::TouchAreaTables t = calib::touchAreaSnapshot();
        const auto& set = std::get<0>(points);
        fill([&](std::size_t i) {
            return set[i] == t.readPoints[i] && t.readMask[i] ? *t.readMask[i] : calib::toMask(set[i], scale);
        });
    } else if (points.index() == 1) {
        const auto& set = std::get<1>(points);
        fill([&](std::size_t i) { return calib::toMask(set[i], scale); });
    } else {
        const auto& camera = std::get<2>(points);
        fill([&](std::size_t i) { return calib::toMask(camera[i]); });
    }
    const auto previousMask = link::tables().with([&](link::Tables& t) {
        const auto previous = t.maskTable;
        auto& cells = t.maskTable;
        for (int k = 0; k < calib::kTouchAreaPointCount; ++k)
            calib::storeMaskPoint(cells, k + 1, mask[static_cast<std::size_t>(k)]);
        return previous;
    });

    ImageMask(1, 1, 0, nullptr);
    if (!lastCommandAccepted()) {
        // The device keeps its touch area, and the host the table it has; no gain table
        // follows a touch area that is not there.
        link::tables().with([&](link::Tables& t) { t.maskTable = previousMask; });
        if (link::transport.linkInfoCode.load() == kMaskSaveRunning)
            link::transport.linkInfoCode = 0;
        if (lastCommandCutByEnd()) {
            // Our own end stopped the write, not the device.
            platform::log::info("Touch area not saved: the program ends before the mask was sent; the device keeps "
                                "its last one.");
            return false;
        }
        const std::string reason = "Touch area not saved: the device did not take the mask; it keeps its last one.";
        platform::log::error(reason);
        if (auto controller = VornDelegate())
            controller->deviceWriteFailed(reason);
        return false;
    }
    if (source == 1)
        if (auto controller = VornDelegate())
            controller->closePreview();

    link::device.gainTableMode = gainMode;
    std::function<void(EventGeneratorVQ3&)> upload;
    {
        std::lock_guard lock(touchAreaHooksMutex_);
        upload = startGainTableUpload_;
    }
    if (upload)
        upload(*this);
    return true;
}

void EventGeneratorVQ3::MaskConError(double width, double height) { commands::MaskConError(width, height); }

void EventGeneratorVQ3::calibrationToMask()
{
    const double w = link::device.sensorWidth.load();
    const double h = link::device.sensorHeight.load();
    const std::string key = link::device.mountingMode.load() == 3 ? "calibrationToMask2" : "calibrationToMask";
    const int edition = link::device.linkEditionIndex.load();
    const platform::PropertyList settings = link::editionSettings();
    const auto& entry = settings.get(key).at(static_cast<std::size_t>(std::max(edition, 0)));
    const auto& fxs = entry.get("x");
    const auto& fys = entry.get("y");
    const calib::CalibrationRecord record = calib::calibrationSnapshot().calibrationRecord;
    // Mask point k takes the record point of the same place on the 3 x 3 target grid.
    constexpr std::array<std::size_t, 8> kRecordSlot{0, 5, 1, 8, 3, 7, 2, 4};

    link::tables().with([&](link::Tables& t) {
        auto& cells = t.maskTable;
        for (std::size_t k = 0; k < kRecordSlot.size(); ++k) {
            const double fx = edition >= 0 ? fxs.at(k).real() : 0.0;
            const double fy = edition >= 0 ? fys.at(k).real() : 0.0;
            const auto& slot = record[kRecordSlot[k]];
            const double cx = slot[0] + 256 * slot[1];
            const double cy = slot[2] + 256 * slot[3];
            const double x = w / 2 - fx * (16384 - cx) * w / 32768;
            const double y = h / 2 - fy * (16384 - cy) * h / 32768;
            const calib::MaskUnits m{x < 1 ? 16 : std::min(w, x) * 16, y < 1 ? 16 : std::min(h, y) * 16};
            calib::storeMaskPoint(cells, static_cast<int>(k) + 1, m);
        }
    });
}

void EventGeneratorVQ3::setTouchAreaEditor(std::function<void()> openEditor, std::function<void()> touchMake)
{
    std::lock_guard lock(touchAreaHooksMutex_);
    openTouchAreaEditor_ = std::move(openEditor);
    touchMake_ = std::move(touchMake);
}

void EventGeneratorVQ3::setGainTableUpload(std::function<void(EventGeneratorVQ3&)> startUpload)
{
    std::lock_guard lock(touchAreaHooksMutex_);
    startGainTableUpload_ = std::move(startUpload);
}

} // namespace tessivane
