// The automatic calibration and the automatic touch area, run on virtual time against the
// simulated device and the simulated projector and camera.
#include "setup/calibration/AnalysisState.h"
#include "setup/calibration/AutoFormState.h"
#include "setup/calibration/AutoPanel.h"
#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/DotPattern.h"
#include "setup/calibration/PatternState.h"
#include "setup/calibration/TouchAreaState.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "tests/setup/calibration/support/SimProjectorCamera.h"
#include "tests/setup/device/LinkTestSupport.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

#include "platform/desktop/ImageFileWriter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/testing/FakeImageFileWriter.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace tessivane::testing {
namespace {

using calib::CameraPx;
using platform::PropertyList;

PropertyList numbers(double v) { return PropertyList::Array{PropertyList(v)}; }

// One picture as the form took it: the pattern on the screen then.
struct Picture {
    int state;
    int fill;
    int level;
};

// A 440 x 320 screen seen by a 640 x 480 camera as the rectangle (100, 80) - (540, 400): one
// screen pixel per camera pixel, so the lit area is columns 100 to 539 and rows 80 to 399.
class AutoCalibrationTest : public LinkEnvironment {
protected:
    AutoCalibrationTest() = default;

    // A newer model (pid 1280) unless another product id is given.
    void start(SimProjectorCameraSetup setup = {}, int pid = 1280, int mounting = 3)
    {
        commands::resetReadBack();
        if (!device)
            device.emplace(usb, static_cast<std::uint16_t>(pid));
        link::device.devicePid = pid;
        link::device.pidRangeLimit = 1296;
        link::device.hardwareVariant = 1;
        link::device.sensorWidth = 640;
        link::device.sensorHeight = 480;
        link::device.linkEditionIndex = 0;
        link::device.mountingMode = mounting;
        link::device.autoFormMode = 1;
        calib::patternFillFlag = 0;
        calib::patternWhiteLevel = 10;
        calib::mountCheckChoice = 0;
        link::transport.linkInfoCode = 0;
        uploads.clear();
        {
            std::lock_guard lock(picturesMutex);
            pictures.clear();
        }
        device->setSensorSize(640, 480);
        EXPECT_EQ(linkObject.startHIDMode(), 0);
        link::setSelectedScreen({0, 0, 440, 320, true});
        linkObject.refreshScreenGeometry();
        setLists();
        calib::calibrationTables().with([](calib::CalibrationTables& t) {
            t.calibrationPointCount = 9;
            const auto nine = calib::nineTargets(10);
            std::copy(nine.begin(), nine.end(), t.autoTargetTable.begin());
            std::copy(nine.begin(), nine.end(), t.manualTargetTable.begin());
            t.autoTargetSpotSize = {15, 15};
            t.selectedScreenSize = {440, 320};
        });
        setup.screenWidth = 440;
        setup.screenHeight = 320;
        setup.quad = {{{100, 80}, {540, 80}, {540, 400}, {100, 400}}};
        if (setup.responsePerExposureGain == 1)
            setup.responsePerExposureGain = pid >= 1280 ? 1.0 : 200.0 / 48;
        if (setup.registerCeiling == 0 && setup.physicalCeiling == 0 && mounting == 3)
            setup.registerCeiling = setup.physicalCeiling = 1;
        camera.emplace(linkObject, setup);
        camera->attach(*device);
        controller = std::make_shared<SimCameraController>(*camera);
        controller->beforePicture = [this](int) {
            std::lock_guard lock(picturesMutex);
            pictures.push_back({linkObject.startPointOpen(), calib::patternFillFlag.load(), calib::patternWhiteLevel.load()});
        };
        linkObject.setInfoMessage(controller);
        linkObject.setGainTableUpload([this](EventGeneratorVQ3&) { uploads.push_back(device->hid().writes().size()); });
        device->hid().clearWrites();
    }
    ~AutoCalibrationTest() override
    {
        linkObject.joinAutoForms();
        linkObject.setInfoMessage(nullptr);
        linkObject.stopLinkThreads();
        commands::resetReadBack();
        calib::mountCheckChoice = 0;
    }

    void setLists()
    {
        PropertyList energy;
        energy.set("eXposuretime1", numbers(10));
        energy.set("potgain1", numbers(20));   // white = 10 x 20 = 200
        energy.set("yte1", numbers(2));
        energy.set("overValue1", numbers(overValue1));
        energy.set("eXposuretime2", numbers(8));
        energy.set("overValue2", numbers(100000));
        PropertyList dots;
        dots.set("yte1", numbers(2));
        dots.set("vuen1", numbers(0.5));
        dots.set("nte1", numbers(120));
        dots.set("ton1", numbers(2));
        dots.set("ton2", numbers(4));
        dots.set("pTurn1", numbers(30));
        PropertyList outline;
        outline.set("stT0", numbers(100));
        outline.set("st1T0", numbers(240));
        outline.set("Trunm1T0", numbers(2));
        outline.set("st2T0", numbers(240));
        outline.set("st3T0", numbers(1));
        outline.set("nteT0", numbers(0.5));
        outline.set("sd1T0", numbers(0.5));
        outline.set("rtenvalueT1", numbers(8));
        PropertyList view;
        const PropertyList ones = PropertyList::Array(9, PropertyList(1.0));
        view.set("CalibrationCDSize", PropertyList::Array{PropertyList::Array{ones, ones}});
        link::tables().with([&](link::Tables& t) {
            t.calibrationAndCurtainEnergy = energy;
            t.autoForm9 = dots;
            t.checkImagePoints = outline;
            t.autoCalibView = view;
        });
    }

    std::vector<platform::HidReport> writesStartingWith(std::initializer_list<int> prefix)
    {
        std::vector<platform::HidReport> found;
        for (const auto& w : device->hid().writes())
            if (std::equal(prefix.begin(), prefix.end(), w.begin(), [](int a, std::uint8_t b) { return a == b; }))
                found.push_back(w);
        return found;
    }
    // Where the first write with that prefix is, or -1.
    long indexOf(std::initializer_list<int> prefix)
    {
        const auto writes = device->hid().writes();
        for (std::size_t i = 0; i < writes.size(); ++i)
            if (std::equal(prefix.begin(), prefix.end(), writes[i].begin(), [](int a, std::uint8_t b) { return a == b; }))
                return static_cast<long>(i);
        return -1;
    }
    std::vector<Picture> picturesTaken()
    {
        std::lock_guard lock(picturesMutex);
        return pictures;
    }
    static std::vector<int> bytes(const platform::HidReport& r, int from, int count)
    {
        return {r.begin() + from, r.begin() + from + count};
    }

public:
    double overValue1 = 1000;
    std::optional<SimulatedVQ3Device> device;
    EventGeneratorVQ3 linkObject;
    std::optional<SimProjectorCamera> camera;
    std::shared_ptr<SimCameraController> controller;
    std::vector<std::size_t> uploads;
    std::mutex picturesMutex;
    std::vector<Picture> pictures;
};

// The dots of inset 10 on the 440 x 320 screen are at screen x 44, 220, 396 and y 32, 160,
// 288; in the camera at (144, 112), (320, 112), ... Each is 16 pixels across, so its centre
// falls on a pixel boundary: the found centres are whole pixels. (The dots stand 176 pixels
// apart: the older search's column tolerance of 150 needs more than 150 between the edges.)
CameraPx expectedCentre(int slot)
{
    const double xs[] = {144, 320, 496}, ys[] = {112, 240, 368};
    return {xs[slot % 3], ys[slot / 3]};
}

std::vector<int> deviceBytes(CameraPx p)
{
    const int x = static_cast<int>(p.x * 16), y = static_cast<int>(p.y * 16);
    return {x & 0xFF, x >> 8, y & 0xFF, y >> 8};
}

TEST_F(AutoCalibrationTest, ANewerModelWritesTheRecordThenTheMaskThenUploads)
{
    start();
    linkObject.AutoForm_9();

    EXPECT_NE(link::transport.linkInfoCode.load(), calib::kAutoCalibrationFailed);
    const auto records = writesStartingWith({0xFE, 0x01, 0x20, 0x89});
    ASSERT_EQ(records.size(), 1u);
    const auto& r = records[0];
    // Record slot 0 <- target 0 <- grid slot 0; slot 4 <- target 1 <- grid 3; slot 1 <-
    // target 6 <- grid 2; each followed by the target's percentages (d = 10).
    auto slot = [&](int s) { return bytes(r, 4 + 6 * s, 6); };
    auto expected = [](int grid, int a, int b) {
        auto v = deviceBytes(expectedCentre(grid));
        v.push_back(a);
        v.push_back(b);
        return v;
    };
    EXPECT_EQ(slot(0), expected(0, 10, 10));
    EXPECT_EQ(slot(4), expected(3, 10, 50));
    EXPECT_EQ(slot(1), expected(2, 90, 10));
    EXPECT_EQ(slot(3), expected(8, 90, 90));

    // The mask follows with the touch area (factors 0: the dots themselves), then the upload.
    const auto masks = writesStartingWith({0x04, 0x01, 0x04, 0x01});
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(bytes(masks[0], 4, 4), deviceBytes(expectedCentre(0)));
    EXPECT_EQ(bytes(masks[0], 8, 4), deviceBytes(expectedCentre(1)));
    EXPECT_LT(indexOf({0xFE, 0x01, 0x20, 0x89}), indexOf({0x04, 0x01, 0x04, 0x01}));
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0], device->hid().writes().size());

    // The gain table was measured in between, the photo mode is off after the dots, the
    // geometry runs again and the screen size was stored.
    EXPECT_TRUE(calib::analysisSnapshot().autoGainTableMeasured);
    EXPECT_FALSE(writesStartingWith({0x03, 0xF1, 0x00, 0x00, 0x00}).empty());
    EXPECT_FALSE(writesStartingWith({0x03, 0x41}).size());   // mounted as the register says
    EXPECT_TRUE(controller->penModes.empty());

    // The series: two dark pictures, two of the band, the white level, ..., two of the dots.
    const auto taken = picturesTaken();
    ASSERT_GE(taken.size(), 4u);
    EXPECT_EQ(taken[0].state, 0);
    EXPECT_EQ(taken[0].fill, 0);
    EXPECT_EQ(taken[2].state, 2);
    EXPECT_EQ(taken.back().state, 1);
}

TEST_F(AutoCalibrationTest, AnOlderModelWritesItsCorrectedRecordAndTheMask)
{
    start({}, 1100);
    linkObject.AutoForm_VQ12();

    EXPECT_NE(link::transport.linkInfoCode.load(), calib::kOlderDotsMissing);

    const auto records = writesStartingWith({0xFE, 0x01, 0x20, 0x89});
    ASSERT_EQ(records.size(), 1u);
    // Mounting 3 at log level 0: only the y parts of the corrections, scaled by f of the
    // dots' widths (all alike here: q = 1).
    const double f = 1 + (1.705882 - 1) / 2;
    auto corrected = [&](int grid, double dy) { return deviceBytes({expectedCentre(grid).x, expectedCentre(grid).y + dy * f}); };
    EXPECT_EQ(bytes(records[0], 4, 4), corrected(0, 0));          // record slot 0 <- grid 0
    EXPECT_EQ(bytes(records[0], 4 + 6 * 1, 4), corrected(2, 0.3));   // record slot 1 <- grid 2
    EXPECT_EQ(bytes(records[0], 4 + 6 * 2, 4), corrected(6, 1.7));   // record slot 2 <- grid 6
    EXPECT_EQ(writesStartingWith({0x04, 0x01, 0x04, 0x01}).size(), 1u);
    EXPECT_EQ(uploads.size(), 1u);
    EXPECT_FALSE(writesStartingWith({0x03, 0xE1, 0x00}).empty());
    EXPECT_EQ(controller->penModes, std::vector<int>{0});

    // At log level 1 the x parts apply too.
    device->hid().clearWrites();
    link::device.linkLogLevel = 1;
    link::device.autoFormMode = 1;
    linkObject.AutoForm_VQ12();
    const auto withX = writesStartingWith({0xFE, 0x01, 0x20, 0x89});
    ASSERT_EQ(withX.size(), 1u);
    EXPECT_EQ(bytes(withX[0], 4 + 6 * 2, 4), deviceBytes({expectedCentre(6).x - 0.75 * f, expectedCentre(6).y + 1.7 * f}));
}

TEST_F(AutoCalibrationTest, TheBandSeenInTheUpperHalfTogglesTheMountingRegister)
{
    struct Case {
        const char* name;
        int mounting;
        int registerCeiling, physicalCeiling;
        std::optional<std::vector<int>> write;
    } cases[] = {
        {"as mounted, mode 3", 3, 1, 1, std::nullopt},
        {"as mounted, mode 1", 1, 0, 0, std::nullopt},
        {"upside down, mode 3", 3, 1, 0, std::vector<int>{0x03, 0x41, 0x00, 0x01}},
        {"upside down, mode 1", 1, 0, 1, std::vector<int>{0x03, 0x41, 0x01, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimProjectorCameraSetup setup;
        setup.registerCeiling = c.registerCeiling;
        setup.physicalCeiling = c.physicalCeiling;
        start(setup, 1280, c.mounting);
        // The mounting test is all this case needs: the run stops at the white level.
        controller->beforePicture = [this](int) {
            if (calib::patternFillFlag.load() == 1 && linkObject.startPointOpen() == 0)
                link::device.autoFormMode = 0;
        };
        linkObject.AutoForm_9();
        const auto toggles = writesStartingWith({0x03, 0x41});
        if (c.write) {
            ASSERT_EQ(toggles.size(), 1u);
            EXPECT_EQ(bytes(toggles[0], 0, 4), *c.write);
        } else {
            EXPECT_TRUE(toggles.empty());
        }
    }
}

TEST_F(AutoCalibrationTest, ALowSaturationLimitTakesTheWhiteLevelDownToThreeTenths)
{
    overValue1 = 0;
    SimProjectorCameraSetup setup;
    setup.responsePerExposureGain = 5;   // white 1000: every level saturates
    start(setup);
    linkObject.AutoForm_9();
    // The white-level pictures of the first exposure: fill on, state 0, before the second
    // exposure resets the level to 10.
    std::vector<int> levels;
    bool seenFirst = false;
    for (const auto& p : picturesTaken()) {
        if (p.fill != 1 || p.state != 0)
            continue;
        if (p.level == 10 && seenFirst)
            break;
        seenFirst = true;
        levels.push_back(p.level);
    }
    EXPECT_EQ(levels, (std::vector<int>{10, 9, 8, 7, 6, 5, 4}));
}

TEST_F(AutoCalibrationTest, FailuresWriteNothingAndHandThePanelBack)
{
    struct Case {
        const char* name;
        std::array<CameraPx, 4> quad;
        std::function<void(AutoCalibrationTest&)> arrange;
    } cases[] = {
        // An outline 40 camera pixels wide.
        {"a narrow outline", {{{300, 80}, {340, 80}, {340, 400}, {300, 400}}}, [](AutoCalibrationTest&) {}},
        // The bottom right dot is covered (the newer models used to write it as 5000).
        {"a missing dot", {{{100, 80}, {540, 80}, {540, 400}, {100, 400}}},
         [](AutoCalibrationTest& t) {
             t.controller->edit = [&t](platform::GreyFrame& f) {
                 if (t.linkObject.startPointOpen() == 1)
                     for (int y = 345; y < 390; ++y)
                         for (int x = 470; x < 520; ++x)
                             f.pixels[static_cast<std::size_t>(y * 640 + x)] = 0;
             };
         }},
        // Every picture fails from the dots on: twenty in a row end the run.
        {"a camera that stops giving pictures", {{{100, 80}, {540, 80}, {540, 400}, {100, 400}}},
         [](AutoCalibrationTest& t) {
             t.controller->beforePicture = [&t](int) {
                 if (t.linkObject.startPointOpen() == 1)
                     t.controller->failing = true;
             };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimProjectorCameraSetup setup;
        start(setup);
        camera.emplace(linkObject, [&] {
            SimProjectorCameraSetup s;
            s.screenWidth = 440;
            s.screenHeight = 320;
            s.quad = c.quad;
            s.registerCeiling = s.physicalCeiling = 1;
            return s;
        }());
        camera->attach(*device);
        controller = std::make_shared<SimCameraController>(*camera);
        linkObject.setInfoMessage(controller);
        c.arrange(*this);
        log.clear();
        linkObject.AutoForm_9();
        EXPECT_EQ(link::transport.linkInfoCode.load(), calib::kAutoCalibrationFailed);
        EXPECT_TRUE(writesStartingWith({0xFE, 0x01, 0x20}).empty());
        EXPECT_TRUE(writesStartingWith({0x04, 0x01, 0x04}).empty());
        EXPECT_TRUE(uploads.empty());
        EXPECT_EQ(link::device.gainTableMode.load(), 0);
        EXPECT_EQ(controller->penModes, std::vector<int>{0});
        EXPECT_TRUE(linkObject.screenGeometryRunning());
        // Told once the display is over.
        EXPECT_EQ(controller->failures, std::vector<int>{calib::kAutoCalibrationFailed});
        EXPECT_EQ(controller->profileLoadsAtFailure, 1u);
        EXPECT_EQ(controller->pointsModeAtFailure, link::PointsMode::Touches);
        link::transport.linkInfoCode = 0;
    }
}

TEST_F(AutoCalibrationTest, WithoutTouchAndPenTheRunStopsBeforeTheDots)
{
    start();
    controller->touchAndPen = 0;
    linkObject.AutoForm_9();
    for (const auto& p : picturesTaken())
        EXPECT_NE(p.state, 1);
    EXPECT_TRUE(writesStartingWith({0xFE, 0x01, 0x20}).empty());
    EXPECT_TRUE(writesStartingWith({0x04, 0x01, 0x04}).empty());
    EXPECT_EQ(link::transport.linkInfoCode.load(), 0);
    EXPECT_TRUE(controller->penModes.empty());
    EXPECT_TRUE(calib::analysisSnapshot().autoGainTableMeasured);
}

// The removal makes every picture fail as well: the run ends instead of waiting for pictures.
void removeAtTheDots(AutoCalibrationTest& t)
{
    t.controller->beforePicture = [&t](int) {
        if (t.linkObject.startPointOpen() == 1) {
            link::device.autoFormMode = 0;
            t.controller->failing = true;
        }
    };
}

TEST_F(AutoCalibrationTest, ARemovalDuringTheDotsEndsTheRunAtOnce)
{
    start();
    removeAtTheDots(*this);
    linkObject.AutoForm_9();
    EXPECT_EQ(controller->pictures.load(), 2 + 2 + 2 + 1 + 2 + 2 + 1);   // the first dot picture
    EXPECT_TRUE(writesStartingWith({0xFE, 0x01, 0x20}).empty());
    EXPECT_NE(link::transport.linkInfoCode.load(), calib::kAutoCalibrationFailed);
}

TEST_F(AutoCalibrationTest, ARemovalDuringTheOlderDotsEndsTheRunAtOnce)
{
    start({}, 1100);
    removeAtTheDots(*this);
    linkObject.AutoForm_VQ12();
    EXPECT_EQ(controller->pictures.load(), 3 + 3 + 1);
    EXPECT_TRUE(writesStartingWith({0xFE, 0x01, 0x20}).empty());
    EXPECT_EQ(link::transport.linkInfoCode.load(), 0);
    EXPECT_EQ(controller->penModes, std::vector<int>{0});   // the end path still runs
}

TEST_F(AutoCalibrationTest, TheOlderGainFollowsTheWhiteField)
{
    struct Case {
        const char* name;
        double response;
        std::function<void(platform::GreyFrame&)> edit;
        std::vector<int> gains;   // the photo-mode gains sent during the adaptation
        int adaptationPictures;
    } cases[] = {
        {"saturated: down once a pass", 10, nullptr, {48, 47, 46, 45}, 3},
        {"dim: up once", 100.0 / 48, nullptr, {48, 49}, 3},
        // The centre darker than the quarter points: two retries, then the adaptation ends.
        {"a dark centre", 200.0 / 48, [](platform::GreyFrame& f) { f.pixels[240 * 640 + 320] = 0; }, {48, 49}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimProjectorCameraSetup setup;
        setup.responsePerExposureGain = c.response;
        start(setup, 1100);
        if (c.edit)
            controller->edit = [&](platform::GreyFrame& f) {
                if (calib::patternFillFlag.load() == 1)
                    c.edit(f);
            };
        linkObject.AutoForm_VQ12();
        std::vector<int> gains;
        for (const auto& w : writesStartingWith({0x03, 0xF1, 0x01, 0x01}))
            gains.push_back(w[4]);
        // The last photo-mode command is the dot series' own.
        ASSERT_FALSE(gains.empty());
        gains.pop_back();
        EXPECT_EQ(gains, c.gains);
        int adaptation = 0;
        for (const auto& p : picturesTaken())
            adaptation += p.fill == 1;
        EXPECT_EQ(adaptation, c.adaptationPictures);
        pictures.clear();
    }
}

TEST_F(AutoCalibrationTest, EightDotsOnAnOlderModelGiveCodeEightUnlessTheTouchAreaWasChosen)
{
    class Choice final : public EventGeneratorVQ3DeviceCallbackProtocol {
    public:
        int MashAuto(EventGeneratorVQ3&) override { return value; }
        int value = 0;
    };
    auto choice = std::make_shared<Choice>();
    for (int mash : {0, 1}) {
        SCOPED_TRACE(mash);
        start({}, 1100);
        choice->value = mash;
        linkObject.setDeviceDelegate(choice);
        controller->edit = [this](platform::GreyFrame& f) {
            if (linkObject.startPointOpen() == 1)
                for (int y = 345; y < 390; ++y)
                    for (int x = 470; x < 520; ++x)
                        f.pixels[static_cast<std::size_t>(y * 640 + x)] = 0;
        };
        link::transport.linkInfoCode = 0;
        linkObject.AutoForm_VQ12();
        EXPECT_EQ(link::transport.linkInfoCode.load(), mash == 0 ? calib::kOlderDotsMissing : 0);
        EXPECT_TRUE(writesStartingWith({0xFE, 0x01, 0x20}).empty());
        // The popup: the calibration's failure, or the automatic touch area's when it was chosen.
        EXPECT_EQ(controller->failures,
                  std::vector<int>{mash == 0 ? calib::kOlderDotsMissing : calib::kOlderTouchAreaFailed});
        EXPECT_EQ(controller->penModes, std::vector<int>{0});
        linkObject.setDeviceDelegate(nullptr);
    }
}

TEST_F(AutoCalibrationTest, TheMountingCheckStartsTheChosenRoutineOnItsThread)
{
    struct Case {
        const char* name;
        int choice;
        bool record;
    } cases[] = {{"the calibration", 1, true}, {"the touch area", 0, false}, {"the touch area for option 7", 7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        calib::mountCheckChoice = c.choice;
        EXPECT_EQ(linkObject.extCheckCeilingFront(5), 0);
        linkObject.joinAutoForms(false);
        EXPECT_EQ(link::device.autoFormMode.load(), 5);
        const auto writes = device->hid().writes();
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(bytes(writes[0], 0, 2), (std::vector<int>{0x03, 0x40}));
        EXPECT_EQ(writesStartingWith({0xFE, 0x01, 0x20, 0x89}).size(), c.record ? 1u : 0u);
        // Both write the touch area and upload.
        EXPECT_EQ(writesStartingWith({0x04, 0x01, 0x04, 0x01}).size(), 1u);
        EXPECT_EQ(uploads.size(), 1u);
        EXPECT_EQ(calib::mountCheckChoice.load(), c.choice == 1 ? 0 : c.choice);
        EXPECT_NE(link::transport.linkInfoCode.load(), calib::kAutoCalibrationFailed);
        uploads.clear();
    }
}

// Whatever way a run ends, it stores the selected screen's size in the user defaults, in whole
// points as they keep it (a scaled screen's fractions dropped), for the points thread to read.
class StoredScreenSizeTest : public AutoCalibrationTest {
protected:
    std::pair<std::int64_t, std::int64_t> storedAfterARun(int pid, const std::function<void(AutoCalibrationTest&)>& arrange)
    {
        auto& defaults = platform::Services::get<platform::UserDefaults>();
        start({}, pid);
        defaults.set("widthSize", 1920);
        defaults.set("heightSize", 1080);
        // The screen as the link found it at its start too: the geometry thread begins with it.
        const link::ScreenFrame screen{0, 0, 1366.75, 768.5, true};
        link::tables().with([&](link::Tables& t) { t.linkScreens = {screen}; });
        link::setSelectedScreen(screen);
        linkObject.refreshScreenGeometry();
        arrange(*this);
        if (pid >= 1280)
            linkObject.AutoForm_9();
        else
            linkObject.AutoForm_VQ12();
        link::transport.linkInfoCode = 0;
        return {defaults.integer("widthSize"), defaults.integer("heightSize")};
    }
};

TEST_F(StoredScreenSizeTest, EveryEndOfANewerModelsRunStoresIt)
{
    struct Case {
        const char* name;
        std::function<void(AutoCalibrationTest&)> arrange;
    } cases[] = {
        {"a calibration", [](AutoCalibrationTest&) {}},
        {"a run without touch and pen", [](AutoCalibrationTest& t) { t.controller->touchAndPen = 0; }},
        {"a removal during the dots", removeAtTheDots},
        {"a camera that stops giving pictures",
         [](AutoCalibrationTest& t) {
             t.controller->beforePicture = [&t](int) {
                 if (t.linkObject.startPointOpen() == 1)
                     t.controller->failing = true;
             };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storedAfterARun(1280, c.arrange), (std::pair<std::int64_t, std::int64_t>{1366, 768}));
    }
}

TEST_F(StoredScreenSizeTest, AnOlderModelsRunStoresIt)
{
    EXPECT_EQ(storedAfterARun(1100, [](AutoCalibrationTest&) {}), (std::pair<std::int64_t, std::int64_t>{1366, 768}));
}

class AutoTouchAreaRoutineTest : public AutoCalibrationTest, public ::testing::WithParamInterface<int> {};

TEST_P(AutoTouchAreaRoutineTest, FailsWithCode24WhenItFindsNoDots)
{
    {
        start({}, GetParam());
        controller->edit = [this](platform::GreyFrame& f) {
            if (linkObject.startPointOpen() == 1)
                std::fill(f.pixels.begin(), f.pixels.end(), 0);
        };
        link::transport.linkInfoCode = 0;
        linkObject.TouchAutoCalibrationAndCurtainEnergy();
        EXPECT_EQ(link::transport.linkInfoCode.load(), calib::kAutoCalibrationFailed);
        EXPECT_TRUE(writesStartingWith({0x04, 0x01, 0x04}).empty());
        // The profile back and the user told, as the end of a written touch area would do.
        EXPECT_EQ(controller->penModes, std::vector<int>{0});
        EXPECT_EQ(controller->failures, std::vector<int>{calib::kAutoCalibrationFailed});
        EXPECT_EQ(controller->pointsModeAtFailure, link::PointsMode::Touches);
    }
}

// The automatic touch area of every newer hardware variant, by the calibration and by the
// touch-area routine: eight points in camera pixels, or the four corners on variants 3 to 5
// (3 and 4 by their four-point masks, 5 by its eight-point mask with P5 to P8 zero). With
// factors 0 the points are the dots' centres.
TEST_F(AutoCalibrationTest, TheAutomaticTouchAreaIsSavedOnEveryNewerVariantByBothRoutines)
{
    auto maskOf = [](std::initializer_list<int> grid) {
        std::vector<int> cells;
        for (int slot : grid)
            for (int b : deviceBytes(expectedCentre(slot)))
                cells.push_back(b);
        cells.resize(32, 0);
        return cells;
    };
    const std::vector<int> eight = maskOf({0, 1, 2, 5, 8, 7, 6, 3});
    const std::vector<int> corners = maskOf({0, 2, 8, 6});
    for (const bool calibration : {true, false}) {
        for (int variant = 1; variant <= 5; ++variant) {
            SCOPED_TRACE(std::string(calibration ? "AutoForm_9" : "TouchAutoCalibrationAndCurtainEnergy") + ", variant "
                         + std::to_string(variant));
            start();
            link::device.hardwareVariant = variant;
            calib::setTouchAreaPoints(calib::PointSet<calib::EditorPtUp>{});
            if (calibration)
                linkObject.AutoForm_9();
            else
                linkObject.TouchAutoCalibrationAndCurtainEnergy();
            const auto masks = writesStartingWith({0x04, 0x01, 0x04, 0x01});
            ASSERT_EQ(masks.size(), 1u);
            EXPECT_EQ(bytes(masks[0], 4, 32), variant >= 3 ? corners : eight);
            EXPECT_EQ(uploads.size(), 1u);
            EXPECT_NE(link::transport.linkInfoCode.load(), calib::kAutoCalibrationFailed);
            EXPECT_TRUE(controller->failures.empty());
            link::transport.linkInfoCode = 0;
        }
    }
}

// A touch area the save refuses (here the older models' corners, which are not derived outside
// touch-and-pen mode, so the points are still the editor's) ends the display all the same: the
// pattern panel closed, the profile reloaded, the points thread given back, and the user told.
TEST_F(AutoCalibrationTest, ARefusedTouchAreaStillEndsTheDisplayAndIsShown)
{
    struct Case {
        const char* name;
        std::function<void(EventGeneratorVQ3&)> run;
        int popup;
        bool record;
    } cases[] = {
        {"the touch-area routine", [](EventGeneratorVQ3& l) { l.TouchAutoCalibrationAndCurtainEnergy(); },
         calib::kAutoCalibrationFailed, false},
        {"the calibration", [](EventGeneratorVQ3& l) { l.AutoForm_VQ12(); }, calib::kOlderTouchAreaFailed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start({}, 1100);
        controller->touchAndPen = 0;
        calib::setTouchAreaPoints(calib::PointSet<calib::EditorPtUp>{});
        linkObject.TouchPriverwindow();
        AutoPanel* panel = calib::patternWindows().patternPanel;
        ASSERT_TRUE(panel && panel->isVisible());
        log.clear();
        c.run(linkObject);
        EXPECT_TRUE(writesStartingWith({0x04, 0x01, 0x04}).empty());
        EXPECT_TRUE(uploads.empty());
        EXPECT_EQ(writesStartingWith({0xFE, 0x01, 0x20, 0x89}).size(), c.record ? 1u : 0u);
        EXPECT_FALSE(panel->isVisible());
        EXPECT_EQ(controller->penModes, std::vector<int>{0});
        EXPECT_EQ(link::points.pointsThreadMode.load(), link::PointsMode::Touches);
        EXPECT_EQ(controller->failures, std::vector<int>{c.popup});
        EXPECT_EQ(controller->profileLoadsAtFailure, 1u);
        EXPECT_TRUE(log.contains("Touch area not saved"));
        link::transport.linkInfoCode = 0;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, AutoTouchAreaRoutineTest, ::testing::Values(1280, 1100));

// Both calibrations leave their dark frame, dot frame and dot mask as "AC1.tiff" to
// "AC3.tiff", the mask marked grey (170) around each centre they found.
class DotPicturesTest : public AutoCalibrationTest, public ::testing::WithParamInterface<int> {
protected:
    platform::testing::FakeImageFileWriter writer;
    platform::Services::Override<platform::ImageFileWriter> useWriter{writer};
};

TEST_P(DotPicturesTest, TheFramesAndTheMaskMarkedAtTheFoundCentres)
{
    start({}, GetParam());
    if (GetParam() >= 1280)
        linkObject.AutoForm_9();
    else
        linkObject.AutoForm_VQ12();
    ASSERT_EQ(writesStartingWith({0xFE, 0x01, 0x20, 0x89}).size(), 1u);   // all nine found

    std::vector<std::string> paths;
    for (const auto& w : writer.writes())
        if (w.path.find("/message/AC") != std::string::npos) {
            EXPECT_EQ(w.typeIndex, static_cast<int>(platform::ImageFileType::Tiff));
            EXPECT_EQ(w.size, QSize(640, 480));
            paths.push_back(w.path);
        }
    const std::string folder = bundle.writableDataPath() + "/message/";
    ASSERT_EQ(paths, (std::vector<std::string>{folder + "AC1.tiff", folder + "AC2.tiff", folder + "AC3.tiff"}));
    const QImage dark = platform::readImageFile(paths[0]).image;
    const QImage dots = platform::readImageFile(paths[1]).image;
    const QImage mask = platform::readImageFile(paths[2]).image;
    ASSERT_EQ(mask.size(), QSize(640, 480));

    const auto grey = [](const QImage& image, int x, int y) { return qRed(image.pixel(x, y)); };
    for (int slot = 0; slot < 9; ++slot) {
        SCOPED_TRACE(slot);
        const int cx = static_cast<int>(expectedCentre(slot).x), cy = static_cast<int>(expectedCentre(slot).y);
        EXPECT_LT(grey(dark, cx, cy), 60);
        EXPECT_GE(grey(dots, cx, cy), 150);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                EXPECT_EQ(grey(mask, cx + dx, cy + dy), 170) << dx << " " << dy;
        // The dot around the mark keeps its white.
        EXPECT_EQ(grey(mask, cx + 3, cy), 250);
        EXPECT_EQ(grey(mask, cx, cy - 3), 250);
    }
    // Nothing else is marked.
    int marked = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            marked += grey(mask, x, y) == 170;
    EXPECT_EQ(marked, 9 * 25);
}

INSTANTIATE_TEST_SUITE_P(Models, DotPicturesTest, ::testing::Values(1280, 1100));

TEST(DotCentreMarks, OnlyDotPixelsOfPlacedCentresAreMarked)
{
    // A 10 x 6 mask: dot pixels everywhere but (4, 2), which stays 0; (0, 3) and (5000, 5000)
    // have no place; (9, 5) is marked only inside the frame.
    calib::GreyBytes mask(60, 250);
    mask[2 * 10 + 4] = 0;
    std::array<CameraPx, 9> centres;
    centres.fill({5000, 5000});
    centres[0] = {3.7, 2.2};
    centres[1] = {0, 3};
    centres[2] = {9, 5};
    calib::markDotCentres(mask, 10, 6, centres);
    const auto at = [&](int x, int y) { return int(mask[std::size_t(y * 10 + x)]); };
    EXPECT_EQ(at(1, 0), 170);   // columns 1-5, rows 0-4 around (3, 2)
    EXPECT_EQ(at(5, 4), 170);
    EXPECT_EQ(at(4, 2), 0);
    EXPECT_EQ(at(0, 3), 250);
    EXPECT_EQ(at(6, 2), 250);
    EXPECT_EQ(at(9, 5), 170);
    EXPECT_EQ(at(7, 3), 170);
    EXPECT_EQ(at(6, 5), 250);
    EXPECT_EQ(std::count(mask.begin(), mask.end(), 170), 24 + 9);
}

} // namespace
} // namespace tessivane::testing
