// The automatic touch area: the touch-area points from the nine points of an automatic
// calibration, ready for saveMasks with source 1.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"

#include "setup/calibration/AutoTouchArea.h"
#include "setup/calibration/NewCalibrator.h"
#include "setup/calibration/TouchAreaState.h"

#include <algorithm>
#include <variant>

namespace tessivane {

namespace {

// A point of any space as editor units with y down.
calib::EditorPtDown editorDown(const calib::EditorPtUp& p, const calib::MaskScale& s)
{
    return calib::editorFromMask(calib::toMask(p, s), s);
}
calib::EditorPtDown editorDown(const calib::EditorPtDown& p, const calib::MaskScale&) { return p; }
calib::EditorPtDown editorDown(const calib::CameraPx& p, const calib::MaskScale& s)
{
    return calib::editorFromMask(calib::toMask(p), s);
}

// The factors K0..K8 of "AutoCalibView.plist" for the edition and mounting; missing ones read 0.
ExtrapolationFactors extrapolationFactors(int count)
{
    const platform::PropertyList view = link::tables().with([](const link::Tables& t) { return t.autoCalibView; });
    const auto edition = static_cast<std::size_t>(link::device.linkEditionIndex.load());
    const std::size_t mounting = link::device.mountingMode.load() == 1 ? 0 : 1;
    const auto& xs = view.get("OffsetCalibrationX").at(edition).at(mounting);
    const auto& ys = view.get("OffsetCalibrationY").at(edition).at(mounting);
    ExtrapolationFactors k{};
    const auto n = static_cast<std::size_t>(std::clamp(count, 0, static_cast<int>(k.size())));
    for (std::size_t i = 0; i < n; ++i)
        k[i] = {xs.at(i).real(), ys.at(i).real()};
    return k;
}

} // namespace

void EventGeneratorVQ3::TouchMask(const std::array<calib::CameraPx, 9>& q)
{
    const calib::MaskScale scale = MaskPoint();
    const auto controller = VornDelegate();
    if (!controller || controller->ReadtouchAndPen() != 1)
        return;
    const double editorWidth = scale.editorWidth(), editorHeight = scale.editorHeight();
    const float fx = static_cast<float>(link::device.sensorWidth.load() / editorWidth);
    const float fy = static_cast<float>(link::device.sensorHeight.load() / editorHeight);

    // The points the corners do not replace stay where they are, in the new space.
    const calib::TouchAreaPoints current = calib::touchAreaSnapshot().touchAreaPoints;
    calib::PointSet<calib::EditorPtDown> points{};
    std::visit([&](const auto& set) {
        for (std::size_t i = 0; i < points.size(); ++i)
            points[i] = editorDown(set[i], scale);
    }, current);
    // The corners are held within the editing space they are given in (not the sensor's).
    calib::setTouchAreaPoints(calib::olderAutomaticCorners(q, link::device.mountingMode.load(), fx, fy, editorWidth,
                                                           editorHeight, points));
}

void EventGeneratorVQ3::TouchMaskVQN(std::array<calib::CameraPx, 9>& points, int inPixels)
{
    MaskPoint();
    const calib::CalibrationTables tables = calib::calibrationSnapshot();
    const ExtrapolationFactors factors = extrapolationFactors(tables.calibrationPointCount);
    const calib::NinePoints derived = NewCalibrator::NewCalibrationEvent().EventCalibrationData(
        points, 640, 480, factors, tables.manualTargetTable, link::device.mountingMode.load(), inPixels);
    if (auto set = calib::newerAutomaticPoints(derived, link::device.hardwareVariant.load(), inPixels,
                                               link::device.sensorWidth.load(), link::device.sensorHeight.load()))
        calib::setTouchAreaPoints(*set);
}

} // namespace tessivane
