// The automatic touch area: the newer models' extrapolation, the point sets both model lines
// derive from nine measured points, and their save into the device.
#include "setup/calibration/AutoTouchArea.h"
#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/NewCalibrator.h"
#include "setup/calibration/TouchAreaState.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "tests/setup/device/LinkTestSupport.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <thread>
#include <vector>

namespace tessivane::testing {
namespace {

using calib::CameraPx;
using calib::EditorPtDown;
using calib::NinePoints;
using calib::PointSet;

// A 3 x 3 grid around (300, 200), 200 apart across and 100 down.
NinePoints grid()
{
    return {{{100, 100}, {300, 100}, {500, 100}, {100, 200}, {300, 200}, {500, 200}, {100, 300}, {300, 300}, {500, 300}}};
}

calib::TargetTable targets(double t0, double t4)
{
    calib::TargetTable t{};
    t[0] = {t0, 100 - t0};
    t[4] = {t4, 50};
    return t;
}

ExtrapolationFactors uniform(double k)
{
    ExtrapolationFactors f{};
    f.fill({k, k});
    return f;
}

TEST(NewCalibratorTest, PointsArePushedFromTheCentreByTheirFactors)
{
    struct Case {
        const char* name;
        ExtrapolationFactors factors;
        calib::TargetTable targets;
        std::vector<std::pair<std::size_t, CameraPx>> expected;
    } cases[] = {
        {"factors 0 give the points back", uniform(0), targets(10, 50),
         {{0, {100, 100}}, {1, {300, 100}}, {3, {100, 200}}, {4, {300, 200}}, {7, {300, 300}}, {8, {500, 300}}}},
        // s = 10 / 40: a corner moves a quarter of its distance from the centre outwards.
        {"factor 1 at a 10 percent inset", uniform(1), targets(10, 50),
         {{0, {50, 75}}, {2, {550, 75}}, {6, {50, 325}}, {8, {550, 325}}, {4, {300, 200}},
          // Edge middles: across the edge pushed the same way, along it scaled by 1 +- k; the
          // top and bottom middle lie on the centre's x, which counts as the far side (1 + k).
          {1, {600, 75}}, {7, {600, 325}}, {3, {50, 400}}, {5, {550, 400}}}},
        {"factors per point", [] {
             ExtrapolationFactors f{};
             f[0] = {0.5, 0};
             f[1] = {0.25, 2};
             return f;
         }(),
         targets(10, 50), {{0, {75, 100}}, {1, {375, 50}}, {2, {500, 100}}}},
        // Targets that give no ratio (both at the same x) push nothing instead of making every
        // point no number.
        {"targets without a ratio", uniform(1), targets(0, 0), {{0, {100, 100}}, {8, {500, 300}}, {1, {600, 100}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NinePoints points = grid();
        const auto result = NewCalibrator::NewCalibrationEvent().EventCalibrationData(points, 640, 480, c.factors,
                                                                                      c.targets, 1, 1);
        for (const auto& [i, p] : c.expected) {
            SCOPED_TRACE(i);
            EXPECT_DOUBLE_EQ(result[i].x, p.x);
            EXPECT_DOUBLE_EQ(result[i].y, p.y);
        }
        EXPECT_EQ(NewCalibrator::NewCalibrationEvent().agvRegionPoint(), result);
        EXPECT_EQ(NewCalibrator::NewCalibrationEvent().setRegionPoint(), result);   // 640 x 480 is the identity
        EXPECT_EQ(points, grid());
    }
}

TEST(NewCalibratorTest, MaskUnitsAreDividedInTheCallersPointsAndOtherSizesScaled)
{
    NinePoints points = grid();
    for (auto& p : points)
        p = {p.x * 16, p.y * 16};
    const auto result =
        NewCalibrator::NewCalibrationEvent().EventCalibrationData(points, 1280, 960, uniform(0), targets(10, 50), 3, 0);
    EXPECT_EQ(points, grid());
    EXPECT_EQ(NewCalibrator::NewCalibrationEvent().setRegionPoint(), grid());
    EXPECT_EQ(result[8], (CameraPx{250, 150}));
}

TEST(NewCalibratorTest, TheSharedCalibratorIsMadeOnce)
{
    std::vector<NewCalibrator*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = &NewCalibrator::NewCalibrationEvent(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(std::set<NewCalibrator*>(seen.begin(), seen.end()).size(), 1u);
}

TEST(AutoTouchAreaPointsTest, NewerModelsTakeThePointsClockwiseOrTheCornersOnVariantFive)
{
    const NinePoints s = grid();
    const auto eight = calib::newerAutomaticPoints(s, 1, 1, 640, 480);
    ASSERT_TRUE(eight);
    EXPECT_EQ(*eight, (PointSet<CameraPx>{CameraPx{100, 100}, {300, 100}, {500, 100}, {500, 200}, {500, 300}, {300, 300},
                                          {100, 300}, {100, 200}}));
    for (int inPixels : {0, 1}) {
        const auto four = calib::newerAutomaticPoints(s, 5, inPixels, 640, 480);
        ASSERT_TRUE(four) << inPixels;
        EXPECT_EQ(*four, (PointSet<CameraPx>{CameraPx{100, 100}, {500, 100}, {500, 300}, {100, 300}, {}, {}, {}, {}}));
    }
    EXPECT_FALSE(calib::newerAutomaticPoints(s, 1, 0, 640, 480));

    // Held within the sensor at both edges; no number gives 0.
    NinePoints wide = s;
    wide[0] = {-20, -0.5};
    wide[2] = {700, 481};
    wide[8] = {std::numeric_limits<double>::quiet_NaN(), 1e9};
    const auto held = *calib::newerAutomaticPoints(wide, 1, 1, 640, 480);
    EXPECT_EQ(held[0], (CameraPx{0, 0}));
    EXPECT_EQ(held[2], (CameraPx{640, 480}));
    EXPECT_EQ(held[4], (CameraPx{0, 480}));
}

TEST(AutoTouchAreaPointsTest, OlderModelsPushTheCornersOutInEditorUnits)
{
    // A 640 x 480 sensor on a 960 x 540 editing space: fx = 2 / 3, fy = 8 / 9.
    const float fx = static_cast<float>(640.0 / 960.0), fy = static_cast<float>(480.0 / 540.0);
    PointSet<EditorPtDown> kept{};
    kept[1] = {11, 12};
    kept[3] = {13, 14};
    NinePoints q{};
    q[0] = {100, 60};
    q[2] = {540, 60};
    q[8] = {540, 420};
    q[6] = {100, 420};
    struct Case {
        int mounting;
        EditorPtDown p1, p3, p5, p7;
    } cases[] = {
        {1, {75.0 / fx, 45.0 / fy}, {570.0 / fx, 45.0 / fy}, {610.0 / fx, 450.0 / fy}, {30.0 / fx, 450.0 / fy}},
        {3, {30.0 / fx, 30.0 / fy}, {610.0 / fx, 30.0 / fy}, {565.0 / fx, 434.5 / fy}, {75.0 / fx, 434.5 / fy}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mounting);
        const auto p = calib::olderAutomaticCorners(q, c.mounting, fx, fy, 960, 540, kept);
        EXPECT_EQ(p[0], c.p1);
        EXPECT_EQ(p[2], c.p3);
        EXPECT_EQ(p[4], c.p5);
        EXPECT_EQ(p[6], c.p7);
        EXPECT_EQ(p[1], kept[1]);
        EXPECT_EQ(p[3], kept[3]);
    }
    // Corners are held within the editing space, which is wider than the sensor in these
    // units: a right corner at editor x 915 stays (the sensor's 640 would cut it).
    EXPECT_GT(570.0 / fx, 640);
    q[0] = {10, 5};
    q[2] = {635, 5};
    q[8] = {635, 479};
    const auto p = calib::olderAutomaticCorners(q, 3, fx, fy, 960, 540, kept);
    EXPECT_EQ(p[0], (EditorPtDown{0, 0}));
    EXPECT_EQ(p[2], (EditorPtDown{960, 0}));
    EXPECT_EQ(p[4], (EditorPtDown{960, 540}));
}

class RecordingController final : public QuillrayVQ3CallbackProtocol {
public:
    int ReadtouchAndPen() override { return touchAndPen; }
    void closePreview() override {}
    int touchAndPen = 1;
};

// A newer model (pid 1280, variant 1) with a 640 x 480 sensor on a 1920 x 1080 screen.
class AutoTouchAreaTest : public LinkEnvironment {
protected:
    AutoTouchAreaTest() : device(usb, 1280)
    {
        commands::resetReadBack();
        link::device.devicePid = 1280;
        link::device.pidRangeLimit = 1296;
        link::device.hardwareVariant = 1;
        link::device.sensorWidth = 640;
        link::device.sensorHeight = 480;
        link::device.linkEditionIndex = 0;
        link::device.mountingMode = 1;
        EXPECT_EQ(linkObject.startHIDMode(), 0);
        link::setSelectedScreen({0, 0, 1920, 1080, true});
        device.hid().clearWrites();
        linkObject.setInfoMessage(controller);
        calib::calibrationTables().with([](calib::CalibrationTables& t) {
            t.calibrationPointCount = 9;
            t.manualTargetTable[0] = {10, 90};
            t.manualTargetTable[4] = {50, 50};
        });
    }
    ~AutoTouchAreaTest() override
    {
        linkObject.stopLinkThreads();
        commands::resetReadBack();
    }
    void setFactors(double kx, double ky)
    {
        auto list = [](double k) {
            platform::PropertyList::Array ks(9, k);
            return platform::PropertyList::Array{platform::PropertyList::Array{ks, platform::PropertyList::Array{}}};
        };
        platform::PropertyList view;
        view.set("OffsetCalibrationX", list(kx));
        view.set("OffsetCalibrationY", list(ky));
        link::tables().with([&](link::Tables& t) { t.autoCalibView = view; });
    }

    SimulatedVQ3Device device;
    EventGeneratorVQ3 linkObject;
    std::shared_ptr<RecordingController> controller = std::make_shared<RecordingController>();
};

// The nine dot centres of a synthetic calibration frame.
NinePoints dotCentres()
{
    NinePoints c{};
    const double xs[] = {150.5, 320.5, 490.5}, ys[] = {130.5, 240.5, 350.5};
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t k = 0; k < 3; ++k)
            c[r * 3 + k] = {xs[k], ys[r]};
    return c;
}

TEST_F(AutoTouchAreaTest, TheNewerModelsPointsSaveIntoTheDeviceMask)
{
    setFactors(0, 0);
    NinePoints centres = dotCentres();
    linkObject.TouchMaskVQN(centres, 1);
    linkObject.saveMasks(1, 1, 0);

    const auto writes = device.hid().writes();
    ASSERT_EQ(writes.size(), 1u);
    const auto& w = writes[0];
    // 04 01 04 01, then mask point 1 = S0 (150.5, 130.5) x 16 = (2408, 2088) and point 2 =
    // S1 (320.5, 130.5) x 16 = (5128, 2088).
    EXPECT_EQ((std::vector<int>(w.begin(), w.begin() + 12)),
              (std::vector<int>{0x04, 0x01, 0x04, 0x01, 0x68, 0x09, 0x28, 0x08, 0x08, 0x14, 0x28, 0x08}));
    // Point 4 is S5 (490.5, 240.5), point 8 S3 (150.5, 240.5).
    EXPECT_EQ(calib::maskPoint(link::tables().with([](link::Tables& t) { return t.maskTable; }), 4),
              (calib::MaskUnits{7848, 3848}));
    EXPECT_EQ(calib::maskPoint(link::tables().with([](link::Tables& t) { return t.maskTable; }), 8),
              (calib::MaskUnits{2408, 3848}));
}

TEST_F(AutoTouchAreaTest, TheFactorsComeFromTheEditionsListForTheMounting)
{
    // Mounting 1 reads the first list of the edition, other mountings the second (empty here).
    setFactors(1, 1);
    NinePoints points = grid();
    linkObject.TouchMaskVQN(points, 1);
    auto set = std::get<PointSet<CameraPx>>(calib::touchAreaSnapshot().touchAreaPoints);
    EXPECT_EQ(set[0], (CameraPx{50, 75}));
    EXPECT_EQ(set[2], (CameraPx{550, 75}));

    link::device.mountingMode = 3;
    points = grid();
    linkObject.TouchMaskVQN(points, 1);
    set = std::get<PointSet<CameraPx>>(calib::touchAreaSnapshot().touchAreaPoints);
    EXPECT_EQ(set[0], (CameraPx{100, 100}));

    // Only the first calibrationPointCount factors are read.
    link::device.mountingMode = 1;
    calib::calibrationTables().with([](calib::CalibrationTables& t) { t.calibrationPointCount = 1; });
    points = grid();
    linkObject.TouchMaskVQN(points, 1);
    set = std::get<PointSet<CameraPx>>(calib::touchAreaSnapshot().touchAreaPoints);
    EXPECT_EQ(set[0], (CameraPx{50, 75}));
    EXPECT_EQ(set[2], (CameraPx{500, 100}));
}

TEST_F(AutoTouchAreaTest, VariantFiveTakesTheCornersAlsoFromMaskUnits)
{
    setFactors(0, 0);
    link::device.hardwareVariant = 5;
    NinePoints points = grid();
    for (auto& p : points)
        p = {p.x * 16, p.y * 16};
    linkObject.TouchMaskVQN(points, 0);
    EXPECT_EQ(std::get<PointSet<CameraPx>>(calib::touchAreaSnapshot().touchAreaPoints),
              (PointSet<CameraPx>{CameraPx{100, 100}, {500, 100}, {500, 300}, {100, 300}, {}, {}, {}, {}}));

    // Another variant with mask units assigns nothing.
    link::device.hardwareVariant = 1;
    const PointSet<EditorPtDown> before{EditorPtDown{1, 2}};
    calib::setTouchAreaPoints(before);
    points = grid();
    linkObject.TouchMaskVQN(points, 0);
    EXPECT_EQ(std::get<PointSet<EditorPtDown>>(calib::touchAreaSnapshot().touchAreaPoints), before);
}

TEST_F(AutoTouchAreaTest, TheOlderModelsCornersNeedTouchAndPenModeButTheScaleIsSetAnyway)
{
    link::device.devicePid = 1100;
    link::setSelectedScreen({0, 0, 1280, 1024, true});   // an editing space of 640 x 480 on a 720-high sensor
    link::device.sensorHeight = 720;
    link::device.sensorWidth = 1280;
    const PointSet<EditorPtDown> before{EditorPtDown{1, 2}, {3, 4}};
    calib::setTouchAreaPoints(before);
    NinePoints q{};
    q[0] = {100, 60};
    q[2] = {1270, 60};
    q[8] = {1270, 700};
    q[6] = {100, 700};

    controller->touchAndPen = 0;
    linkObject.TouchMask(q);
    auto state = calib::touchAreaSnapshot();
    EXPECT_EQ(std::get<PointSet<EditorPtDown>>(state.touchAreaPoints), before);
    EXPECT_NEAR(state.maskEditorWidth, 640, 1e-3);
    EXPECT_NEAR(state.maskEditorHeight, 1024 / 1080.0 * 540, 1e-3);

    controller->touchAndPen = 1;
    linkObject.TouchMask(q);
    state = calib::touchAreaSnapshot();
    const auto p = std::get<PointSet<EditorPtDown>>(state.touchAreaPoints);
    const float fx = static_cast<float>(1280 / state.maskEditorWidth);
    EXPECT_DOUBLE_EQ(p[0].x, 75.0 / fx);
    EXPECT_EQ(p[1], before[1]);
    EXPECT_DOUBLE_EQ(p[2].x, state.maskEditorWidth);   // beyond the right edge
    EXPECT_DOUBLE_EQ(p[4].y, state.maskEditorHeight);  // beyond the bottom edge

    // Points in another space are kept as the same places in editor units.
    calib::setTouchAreaPoints(PointSet<CameraPx>{CameraPx{0, 0}, {640, 360}});
    linkObject.TouchMask(q);
    const auto moved = std::get<PointSet<EditorPtDown>>(calib::touchAreaSnapshot().touchAreaPoints);
    EXPECT_NEAR(moved[1].x, state.maskEditorWidth / 2, 1e-6);
    EXPECT_NEAR(moved[1].y, state.maskEditorHeight / 2, 1e-6);
}

} // namespace
} // namespace tessivane::testing
