// The points thread, pass by pass on virtual time: the quiet period, single-finger drags and
// their release, the long press lifted early, parking, noise, several-finger releases and a
// manual calibration fed with raw pen reports down to the record written into the device.
#include "setup/device/EventGeneratorVQ3.h"

#include "tests/setup/device/LinkTestSupport.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

#include "platform/testing/RecordingEventPoster.h"

#include <algorithm>

namespace tessivane::testing {
namespace {

using platform::MouseEvent;
using T = platform::MouseEventType;

platform::HidReport touch(int kind, int x, int y, int state = 7, int id = 0)
{
    return TouchReport::of(static_cast<std::uint8_t>(kind), {{static_cast<std::uint8_t>(id), static_cast<std::uint8_t>(state), static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y)}}).encode();
}

class FakeCentre final : public EventGeneratorVQ3CallbackProtocol {
public:
    void quillrayCallbackAtPointFromObject(double x, double y, EventGeneratorVQ3&) override
    {
        points.push_back({x, y});
    }
    void Cnumber_(int count, const calib::TargetTable&) override { counts.push_back(count); }
    std::vector<TouchPoint> points;
    std::vector<int> counts;
};

class NoiseListener final : public EventGeneratorVQ3DeviceCallbackProtocol {
public:
    bool answers(Operation op) const override { return op != Operation::noiseDetectedCallback || answersNoise; }
    void noiseDetectedCallback(EventGeneratorVQ3&) override { ++noise; }
    int noise = 0;
    bool answersNoise = true;
};

class IconController final : public QuillrayVQ3CallbackProtocol {
public:
    void ManualCalibrationIco(int flag, EventGeneratorVQ3&) override { flags.push_back(flag); }
    std::vector<int> flags;
};

class ReadFailureController final : public QuillrayVQ3CallbackProtocol {
public:
    void deviceReadFailed(const std::string& reason) override { reasons.push_back(reason); }
    std::vector<std::string> reasons;
};

class PointsThreadTest : public LinkEnvironment {
protected:
    PointsThreadTest() : usePoster_(poster)
    {
        link::points.maskDragActive = 0;
        link::points.calibrationPenPhase = link::PenPhase::Idle;
        link::device.linkSystemMajor = 10;
        link::device.linkSystemMinor = 15;
        link::setSelectedScreen({0, 0, 1920, 1080, true});
        l.refreshScreenGeometry();
        state = l.beginPointsThread();
    }
    void pass(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            l.pointsLoopPass(state, &queue);
    }
    void feed(const platform::HidReport& r)
    {
        queue.push(r);
        pass();
    }
    void quietPeriodOver() { pass(1001); }
    std::vector<T> types() const { return poster.mouseEventTypes(); }
    void setCalibrationTargets(int count)
    {
        calib::calibrationTables().with([&](calib::CalibrationTables& t) {
            t.calibrationPointCount = count;
            for (int i = 0; i < calib::kMaxTargets; ++i)
                t.manualTargetTable[static_cast<std::size_t>(i)] = {10.0 + i, 90.0 - i};
        });
    }
    // A tap of raw pen reports held for `reports` reports at (x, y), then lifted.
    void penTap(int x, int y, int reports = 30)
    {
        for (int i = 0; i < reports; ++i)
            feed(touch(0x01, x, y));
        pass();
    }

    platform::testing::RecordingEventPoster poster;
    EventGeneratorVQ3 l;
    platform::HidReportQueue queue{1};
    EventGeneratorVQ3::PointsThreadState state;

private:
    platform::Services::Override<platform::EventPoster> usePoster_;
};

TEST_F(PointsThreadTest, TouchesDuringTheQuietPeriodPostNothing)
{
    pass(500);
    for (int i = 0; i < 20; ++i)
        feed(touch(0x32, 16384, 16384));
    pass(520);   // 1020 empty loops, less the 20 reports: still quiet
    feed(touch(0x32, 16384, 16384));
    EXPECT_EQ(poster.count(), 0u);
    pass(2);
    feed(touch(0x32, 16384, 16384));
    EXPECT_EQ(types(), (std::vector<T>{T::LeftDown}));
    EXPECT_EQ(poster.mouseEvents()[0].location, (platform::EventLocation{960, 540}));
}

TEST_F(PointsThreadTest, ASingleFingerDragsAndIsReleasedOnTheFifthEmptyLoop)
{
    quietPeriodOver();
    for (int i = 0; i < 10; ++i) {
        feed(touch(0x32, 1000 + 1000 * i, 2000));
        pass(2);   // a report every third loop: one drag
    }
    std::vector<T> expected{T::LeftDown};
    expected.insert(expected.end(), 9, T::LeftDragged);
    EXPECT_EQ(types(), expected);
    pass(2);   // four empty loops since the last report
    EXPECT_EQ(types().size(), 10u);
    pass();
    EXPECT_EQ(poster.mouseEvents().back().type, T::LeftUp);
    EXPECT_EQ(poster.mouseEvents().back().location.x, static_cast<int>(10000 * 1920 / 32767.0));
    EXPECT_EQ(l.postLMouseClick(), 0);
    pass(20);
    EXPECT_EQ(types().size(), 11u);
    // The thread slept 1.5 ms on every loop that ended in the sleep step.
    EXPECT_EQ(clock.count(1500us), 1001 + 30 + 2 + 1 + 20);
}

TEST_F(PointsThreadTest, AReportThatComesWhileTheLoopWaitsIsHandledByTheNextPass)
{
    // The device's report comes due 1 ms into the loop's 1.5 ms wait.
    quietPeriodOver();
    const auto due = clock.now() + 1000us;
    bool sent = false;
    platform::HidReportQueue device(1, [&] {
        if (!sent && clock.now() >= due)
            sent = device.push(touch(0x32, 16384, 16384));
    });
    l.pointsLoopPass(state, &device);
    EXPECT_TRUE(sent);
    EXPECT_EQ(poster.count(), 0u);
    EXPECT_EQ(device.size(), 0u);   // taken out of the queue by the wait
    l.pointsLoopPass(state, &device);
    EXPECT_EQ(types(), (std::vector<T>{T::LeftDown}));
}

TEST_F(PointsThreadTest, WithNothingUnderWayTheLoopWaitsLongAndGoesBackToItsPeriodForATouch)
{
    pass(1100 + 6);   // the quiet period and every empty count have run out
    const int longWaits = clock.count(100ms);
    EXPECT_GT(longWaits, 0);
    pass(3);
    EXPECT_EQ(clock.count(100ms), longWaits + 3);

    // A finger down: the loop counts its empty passes in periods again, so the release still
    // comes on the fifth one.
    feed(touch(0x32, 16384, 16384));
    EXPECT_EQ(types(), (std::vector<T>{T::LeftDown}));
    const int periods = clock.count(1500us);
    pass(5);
    EXPECT_EQ(types(), (std::vector<T>{T::LeftDown, T::LeftUp}));
    EXPECT_EQ(clock.count(1500us), periods + 5);
    EXPECT_EQ(clock.count(100ms), longWaits + 3);
    pass(10);
    EXPECT_GT(clock.count(100ms), longWaits + 3);
}

TEST_F(PointsThreadTest, WhileACommandIsBusyEachPassWaitsForAReportInsteadOfSpinning)
{
    // A command to a silent kit is busy for seconds: a pass that did not wait would spin a
    // processor (and, in the touch-area view, post a redraw) thousands of times a second.
    quietPeriodOver();
    link::transport.commandBusy = true;
    const int before = clock.count(500us);
    pass(20);
    EXPECT_EQ(clock.count(500us), before + 20);
    feed(touch(0x32, 16384, 16384));
    link::transport.commandBusy = false;
    EXPECT_EQ(types(), (std::vector<T>{T::LeftDown}));
}

TEST_F(PointsThreadTest, AnIdleLoopsEmptyCountStaysBoundedAndStillReleasesOnTheFifthPass)
{
    // Weeks of an idle tray program are billions of passes: the count must not grow with them.
    pass(1100 + 200);
    EXPECT_LE(state.emptyLoops, 6);
    const int longWaits = clock.count(100ms);
    pass(3);
    EXPECT_EQ(clock.count(100ms), longWaits + 3);
    feed(touch(0x32, 16384, 16384));
    pass(4);
    EXPECT_EQ(types(), (std::vector<T>{T::LeftDown}));
    pass();
    EXPECT_EQ(types(), (std::vector<T>{T::LeftDown, T::LeftUp}));
}

TEST_F(PointsThreadTest, LiftingRightAfterTheLongPressLeavesNoButtonDown)
{
    quietPeriodOver();
    for (int i = 0; i < 193; ++i)
        feed(touch(0x32, 5000, 5000));
    ASSERT_EQ(types().back(), T::RightDown);
    pass(5);
    EXPECT_EQ(types().back(), T::RightUp);
    EXPECT_EQ(l.postLMouseClick(), 0);
    feed(touch(0x32, 5000, 5000));
    EXPECT_EQ(types().back(), T::LeftDown);
}

TEST_F(PointsThreadTest, ParkingModePostsALeftUpFarAwayForEveryReport)
{
    link::points.pointsThreadMode = link::PointsMode::ParkPointer;
    feed(touch(0x32, 100, 100));
    feed(touch(0x32, 200, 100));
    pass(3);
    EXPECT_EQ(poster.mouseEvents(),
              (std::vector<MouseEvent>(2, MouseEvent{T::LeftUp, {2000, 2000}, 1, 0, 128})));
    EXPECT_EQ(clock.count(2500us), 2);
}

TEST_F(PointsThreadTest, ATouchWhileTheLinkStartsIsNoiseUntilTheControllerRegisters)
{
    quietPeriodOver();
    l.setIsStaringForTests(true);
    feed(touch(0x32, 100, 100));
    for (int i = 0; i < 5; ++i)
        feed(touch(0x32, 100, 100));
    EXPECT_EQ(poster.count(), 0u);
    auto controller = std::make_shared<NoiseListener>();
    l.setDeviceDelegate(controller);
    EXPECT_EQ(controller->noise, 1);
    l.setDeviceDelegate(controller);   // the same object again: no second report
    EXPECT_EQ(controller->noise, 1);
    auto another = std::make_shared<NoiseListener>();
    l.setDeviceDelegate(another);      // the noise was reported: nothing is pending
    EXPECT_EQ(another->noise, 0);
    feed(touch(0x32, 100, 100));
    EXPECT_EQ(types(), (std::vector<T>{T::LeftDown}));
}

TEST_F(PointsThreadTest, NoiseIsOnlyWhatArrivesWhileTheLinkStarts)
{
    quietPeriodOver();
    feed(touch(0x32, 100, 100));
    auto controller = std::make_shared<NoiseListener>();
    l.setDeviceDelegate(controller);
    EXPECT_EQ(controller->noise, 0);
    EXPECT_EQ(types(), (std::vector<T>{T::LeftDown}));
}

TEST_F(PointsThreadTest, AControllerThatIgnoresNoiseStillLetsTouchesThrough)
{
    quietPeriodOver();
    l.setIsStaringForTests(true);
    feed(touch(0x32, 100, 100));
    auto controller = std::make_shared<NoiseListener>();
    controller->answersNoise = false;
    l.setDeviceDelegate(controller);
    EXPECT_EQ(controller->noise, 0);
    feed(touch(0x32, 100, 100));
    EXPECT_EQ(types(), (std::vector<T>{T::LeftDown}));
}

TEST_F(PointsThreadTest, SeveralFingersReleaseOnTheTenthPassForTheLastSlotOnly)
{
    platform::PropertyList vq;
    vq.set("DeviceModeOS10", platform::PropertyList::Array{true});
    link::tables().with([&](link::Tables& t) { t.editionSettings = vq; });
    link::device.linkEditionIndex = 0;
    quietPeriodOver();
    feed(touch(0x32, 3000, 3000));
    feed(touch(0x32, 3000, 3000, 0));
    EXPECT_EQ(types(), (std::vector<T>{T::LeftDown}));
    pass(9);
    EXPECT_EQ(types().size(), 1u);
    pass();
    EXPECT_EQ(types(), (std::vector<T>{T::LeftDown, T::LeftUp}));
    EXPECT_EQ(poster.mouseEvents()[1].eventNumber, 0);

    // Two fingers, the first one lifted: no up for it.
    poster.clear();
    feed(report({0x32, 0, 0, 2, 0, 7, 0x10, 0x10, 0x10, 0x10, 1, 7, 0x20, 0x20, 0x20, 0x20}));
    feed(report({0x32, 0, 0, 2, 0, 0, 0x10, 0x10, 0x10, 0x10, 1, 7, 0x20, 0x20, 0x20, 0x20}));
    pass(15);
    const auto after = types();
    EXPECT_EQ(std::count(after.begin(), after.end(), T::LeftUp), 0);
}

TEST_F(PointsThreadTest, ManualCalibrationWithRawPenRecordsOneSlotPerTapAndWritesTheRecord)
{
    SimulatedVQ3Device device(usb, 1280);
    link::device.devicePid = 1280;
    FakeCentre centre;
    l.setDelegate(unowned(centre));   // before the start: no link threads
    ASSERT_EQ(l.startHIDMode(), 0);
    setCalibrationTargets(9);
    quietPeriodOver();
    device.hid().clearWrites();

    // The first tap: the delay line fills, then the held point is recorded in slot 0, and
    // no button down or drag is ever posted, only a left up at (0, 0) per accepted point.
    penTap(1000, 2000);
    ASSERT_EQ(centre.points.size(), 1u);
    EXPECT_EQ(centre.points[0], (TouchPoint{1000, 2000}));
    EXPECT_EQ(link::points.calibrationPointIndex.load(), 1);
    auto record = calib::calibrationSnapshot().calibrationRecord;
    EXPECT_EQ(record[0], (calib::CalibrationRecordSlot{1000 & 0xFF, 1000 >> 8, 2000 & 0xFF, 2000 >> 8, 10, 10}));
    EXPECT_EQ(poster.mouseEvents(), (std::vector<MouseEvent>{{T::LeftUp, {0, 0}, 1, 0, 128}}));

    // A tap too short for the delay line presses no target and records nothing.
    penTap(9000, 9000, 10);
    EXPECT_EQ(centre.points.size(), 1u);

    // Second tap -> slot 4; a step back and a new tap write slot 4 again.
    penTap(3000, 4000);
    EXPECT_EQ(calib::calibrationSnapshot().calibrationRecord[4][0], 3000 & 0xFF);
    l.calibNumber_();
    penTap(3100, 4100);
    EXPECT_EQ(calib::calibrationSnapshot().calibrationRecord[4][0], 3100 & 0xFF);
    EXPECT_EQ(link::points.calibrationPointIndex.load(), 2);

    for (int i = 2; i < 9; ++i)
        penTap(1000 * (i + 1), 1000 * (i + 1));
    EXPECT_EQ(centre.points.size(), 10u);
    EXPECT_EQ(link::points.calibrationPointIndex.load(), 0);
    EXPECT_EQ(link::points.pointsThreadMode.load(), link::PointsMode::Touches);
    EXPECT_EQ(l.delegate(), nullptr);
    for (const auto& e : poster.mouseEvents())
        EXPECT_EQ(e.type, T::LeftUp);

    // The record went into the device: FE 01 20 09 and the 60 record bytes.
    const auto writes = device.hid().writes();
    auto written = std::find_if(writes.begin(), writes.end(), [](const platform::HidReport& w) {
        return w[0] == 0xFE && w[1] == 0x01 && w[2] == 0x20 && w[3] == 0x09;
    });
    ASSERT_NE(written, writes.end());
    EXPECT_EQ((*written)[4], 1000 & 0xFF);           // slot 0: the first tap
    EXPECT_EQ((*written)[4 + 6 * 4], 3100 & 0xFF);   // slot 4: the second tap, as tapped again

    // Before the record, lens calibration goes back on with driverless mode off.
    auto lens = std::find_if(writes.begin(), writes.end(), [](const platform::HidReport& w) {
        return w[0] == 0xFE && w[1] == 0x01 && w[2] == 0x10 && w[3] == 0x00;
    });
    ASSERT_NE(lens, writes.end());
    EXPECT_LT(lens - writes.begin(), written - writes.begin());
    EXPECT_EQ((*lens)[4], 1);   // lens calibration on
    EXPECT_EQ((*lens)[5], 0);   // driverless mode off
}

// The lens settings after a manual calibration go back with the smoothing and anti-IR levels the
// device reported: not yet reported, they are read first; a read the device does not answer
// writes none (zeros would replace the device's levels) and the controller is told. Answered,
// the device's own levels go back.
TEST_F(PointsThreadTest, TheLensSettingsAfterACalibrationAreTheDevicesOwnOrNotWritten)
{
    SimulatedVQ3Device device(usb, 1280);
    link::device.devicePid = 1280;
    FakeCentre centre;
    ReadFailureController controller;
    l.setInfoMessage(unowned(controller));
    const auto isLensRead = [](const platform::HidReport& c) { return c[0] == 0xFE && c[1] == 0x00 && c[2] == 0x10; };
    const auto lensWrites = [&] {
        const auto writes = device.hid().writes();
        return std::count_if(writes.begin(), writes.end(), [](const platform::HidReport& w) {
            return w[0] == 0xFE && w[1] == 0x01 && w[2] == 0x10;
        });
    };
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered ? "read answered" : "read not answered");
        l.setDelegate(unowned(centre));
        ASSERT_EQ(l.startHIDMode(), 0);
        setCalibrationTargets(9);
        quietPeriodOver();
        commands::forgetRegisters();
        device.setUnanswered(answered ? std::function<bool(const platform::HidReport&)>{} : isLensRead);
        device.setReplyEdit([&](const platform::HidReport& c, platform::HidReport& r) {
            if (isLensRead(c)) {
                r[6] = 7;   // smoothing
                r[8] = 5;   // anti-IR level
            }
        });
        device.hid().clearWrites();
        controller.reasons.clear();
        for (int i = 0; i < 9; ++i)
            penTap(1000 * (i + 1), 1000 * (i + 1));
        device.setUnanswered(nullptr);
        device.setReplyEdit(nullptr);
        const auto writes = device.hid().writes();
        EXPECT_TRUE(std::any_of(writes.begin(), writes.end(), isLensRead)) << "read again";
        if (!answered) {
            EXPECT_EQ(lensWrites(), 0);
            EXPECT_TRUE(device.memory().systemSetting(0x10).empty());
            EXPECT_EQ(controller.reasons.size(), 1u);
        } else {
            EXPECT_EQ(lensWrites(), 1);
            const auto kept = device.memory().systemSetting(0x10);   // bytes 3.. of the write
            ASSERT_GE(kept.size(), 6u);
            EXPECT_EQ(kept[1], 1);   // lens calibration on
            EXPECT_EQ(kept[3], 7);   // the device's smoothing
            EXPECT_EQ(kept[5], 5);   // and anti-IR level
            EXPECT_TRUE(controller.reasons.empty());
        }
    }
    l.setInfoMessage(nullptr);
}

TEST_F(PointsThreadTest, AOneReportTouchTapRecordsTheDevicePoint)
{
    FakeCentre centre;
    IconController icons;
    l.setDelegate(unowned(centre));
    l.setInfoMessage(unowned(icons));
    setCalibrationTargets(9);
    quietPeriodOver();
    feed(touch(0x32, 16384, 8192));
    pass();
    ASSERT_EQ(centre.points.size(), 1u);
    EXPECT_EQ(centre.counts, std::vector<int>{9});       // the target count comes first
    EXPECT_EQ(icons.flags, (std::vector<int>{1, 0}));    // pressed target, then normal again
    EXPECT_EQ(centre.points[0], (TouchPoint{16384, 8192}));   // not the screen point (960, 270)
    EXPECT_EQ(clock.count(10000us), 1);                       // the held target's pause
    l.setDelegate(nullptr);
    l.setInfoMessage(nullptr);
}

} // namespace
} // namespace tessivane::testing
