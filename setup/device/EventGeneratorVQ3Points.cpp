// The points thread: takes the device's reports one at a time, has them decoded, and posts
// mouse events, parks the pointer, refreshes the touch-area editor's live view or feeds a
// running manual calibration. Its timing rules count loops, not time: the start-up quiet
// period, the release of a lifted finger after five empty loops and the release of lifted
// fingers in several-finger mode.
//
// Device assumption: a single-finger drag holds together only while reports come at least
// every five loops (about 150 per second or more); the device sends about 200 a second.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/Sleeper.h"

namespace tessivane {

namespace {

using namespace std::chrono_literals;

constexpr int kQuietLimit = 1100;
constexpr int kQuietEnd = 1001;
constexpr int kLiftedAfterEmptyLoops = 5;
// Once every count of the empty passes has run its course, a pass does nothing until a report
// comes: the loop then waits this long on the queue (a report still ends the wait at once),
// instead of waking once a period for nothing.
constexpr auto kSettledWait = 100ms;
// The longest wait of a pass while a command is busy (a report ends it at once).
constexpr auto kBusyWait = 500us;

bool before1010()
{
    const long major = link::device.linkSystemMajor.load();
    return major < 10 || (major == 10 && link::device.linkSystemMinor.load() < 10);
}

bool isPoint(const TouchPoint& p, double x, double y) { return p.x == x && p.y == y; }

// Paused polling and a touch-area drag leave the reports in the queue.
bool pollsPoints() { return link::points.pointsPollingPaused.load() == 0 && link::points.maskDragActive.load() == 0; }

} // namespace

bool EventGeneratorVQ3::severalFingerMode() const
{
    if (before1010())
        return false;
    const int edition = link::device.linkEditionIndex.load();
    if (deviceModeEdition_.load() != edition) {
        bool several = false;
        if (edition >= 0) {
            link::tables().with([&](link::Tables& t) {
                several = t.editionSettings.get("DeviceModeOS10").at(static_cast<std::size_t>(edition)).boolean();
            });
        }
        deviceModeOS10_ = several;
        deviceModeEdition_ = edition;
    }
    return deviceModeOS10_.load();
}

TouchFrame EventGeneratorVQ3::pointFromHIDEvent(const std::uint8_t* bytes, std::size_t length)
{
    if (mouse_.takeSampleReset())
        touchDecoder_.requestSampleReset();
    TouchDecodeContext context;
    context.geometry = touchGeometry();
    context.mouseTest = mouse_.mouseTest() != 0;
    context.calibrationPenPhase = static_cast<int>(link::points.calibrationPenPhase.load());
    context.severalFingers = severalFingerMode();
    context.logLevel = link::device.linkLogLevel.load();
    const TouchFrame frame = touchDecoder_.pointFromHIDEvent(bytes, length, context);
    mouse_.postFingerEvents(frame);
    return frame;
}

int EventGeneratorVQ3::Switch0x32or0x01ToONoff(int on) { return touchDecoder_.Switch0x32or0x01ToONoff(on); }
std::array<TouchPoint, TouchDecoder::kSlots> EventGeneratorVQ3::allPoint() { return touchDecoder_.allPoint(); }
int EventGeneratorVQ3::read_startCPG() const { return static_cast<int>(link::points.pointsThreadMode.load()); }

TouchPoint EventGeneratorVQ3::lastTouchPoint() const
{
    std::lock_guard lock(touchMutex_);
    return lastTouchPoint_;
}

TouchPoint EventGeneratorVQ3::infoScreenSize() const
{
    std::lock_guard lock(touchMutex_);
    return infoScreenSize_;
}

TouchPoint EventGeneratorVQ3::previousPoint() const
{
    std::lock_guard lock(touchMutex_);
    return previousPoint_;
}

void EventGeneratorVQ3::setPreviousPoint(TouchPoint p)
{
    std::lock_guard lock(touchMutex_);
    previousPoint_ = p;
}

void EventGeneratorVQ3::setLastTouchPoint(TouchPoint p)
{
    std::lock_guard lock(touchMutex_);
    lastTouchPoint_ = p;
}

void EventGeneratorVQ3::setTouchAreaEditorView(std::function<void()> redraw)
{
    std::lock_guard lock(touchMutex_);
    touchAreaEditorRedraw_ = std::move(redraw);
}

void EventGeneratorVQ3::redrawTouchAreaEditorView()
{
    std::function<void()> redraw;
    {
        std::lock_guard lock(touchMutex_);
        redraw = touchAreaEditorRedraw_;
    }
    // The editor's hook posts its redraw itself, one at a time.
    if (redraw)
        redraw();
}

EventGeneratorVQ3::PointsThreadState EventGeneratorVQ3::beginPointsThread()
{
    quillrayState_ = 0;
    const link::ScreenFrame screen = link::selectedScreen();
    PointsThreadState state;
    {
        std::lock_guard lock(touchMutex_);
        infoScreenSize_ = screen.valid ? TouchPoint{screen.width, screen.height} : TouchPoint{};
    }
    state.screenHeight = screen.valid ? screen.height : 0;
    return state;
}

bool EventGeneratorVQ3::pointsLoopPass(PointsThreadState& state, platform::HidReportQueue* queue)
{
    platform::HidReport report{};
    bool arrived = false;
    if (queue && pollsPoints()) {
        if (state.hasArrived) {
            report = state.arrived;
            state.hasArrived = false;
            arrived = true;
        } else {
            arrived = queue->tryNext(report);
        }
    }
    const link::PointsMode mode = link::points.pointsThreadMode.load();

    // The touch-area editor's live view: one redraw per change of the point count, every
    // second loop while a point is dragged.
    if (mode == link::PointsMode::TouchAreaView
        && (link::points.maskDragActive.load() == 1 || touchDecoder_.reportPointCount() != state.lastRedrawCount)) {
        if (state.redrawToggle == 0) {
            redrawTouchAreaEditorView();
            state.redrawToggle = 1;
        } else {
            state.redrawToggle = 0;
            state.lastRedrawCount = touchDecoder_.reportPointCount();
        }
    }

    bool sleep = true;
    if (!arrived) {
        if (mode == link::PointsMode::TouchAreaView) {
            touchDecoder_.setReportPointCount(0);
            redrawTouchAreaEditorView();
        }
        if (quillrayState_.load() != 0) {
            // The pen was lifted from a calibration target.
            link::PenPhase phase = link::points.calibrationPenPhase.load();
            if (phase == link::PenPhase::TargetPressed)
                link::points.calibrationPenPhase = phase = link::PenPhase::Recording;
            if (phase == link::PenPhase::Recording)
                recordCalibrationPoint();
            releasePen();
        }
        if (state.quietCounter < kQuietLimit)
            ++state.quietCounter;
        if (state.quietCounter >= kQuietEnd)
            mouse_.SetmouseTest(0);
    } else if (mode == link::PointsMode::TouchAreaView) {
        pointFromHIDEvent(report.data(), report.size());
    } else if (mode == link::PointsMode::ParkPointer) {
        setPreviousPoint({2000, 2000});
        postLMouseUp(2000, 2000);
        platform::sleepFor(2500us);
    } else if (mode == link::PointsMode::Touches) {
        sleep = handleTouchReport(state, report);
    }

    if (sleep)
        sleepStep(state, queue);
    return !stopThread_.load();
}

// Mode 0: answers whether the loop goes on to the sleep step.
bool EventGeneratorVQ3::handleTouchReport(PointsThreadState& state, const platform::HidReport& report)
{
    if (state.quietCounter <= 999) {
        mouse_.SetmouseTest(1);
        --state.quietCounter;
    }
    const TouchFrame frame = pointFromHIDEvent(report.data(), report.size());
    if (frame.kind == TouchFrame::Kind::Fingers)
        return false;
    if (frame.kind == TouchFrame::Kind::Nothing) {
        setLastTouchPoint({-100, state.screenHeight / 2});
        return false;
    }
    const TouchPoint p = frame.point;
    setLastTouchPoint(p);

    if (delegate() != nullptr) {
        if (p.x == -1 || p.y == -1) {
            if (link::points.calibrationPenPhase.load() == link::PenPhase::Idle) {
                quillrayState_ = 0;
                setPreviousPoint({});
            }
            return true;
        }
        platform::sleepFor(before1010() ? 16800us : 10000us);
        if (quillrayState_.load() == 0) {
            quillrayState_ = 1;
            int count = 0;
            calib::calibrationTables().with([&](calib::CalibrationTables& t) { count = t.calibrationPointCount; });
            link::points.calibrationPenPhase =
                link::points.calibrationPointIndex.load() <= count ? link::PenPhase::TargetPressed : link::PenPhase::Idle;
            ManualCalibrationIcoID();
            // The sample is kept in device units: a touch report's first record (its screen
            // point would be recorded if the pen left after this one report), the raw pen
            // path's point as it is.
            touchDecoder_.setCalibrationSample(
                touchDecoder_.lastKind() == TouchReport::kTouchKind ? touchDecoder_.lastFirstRecord() : p);
        }
        return true;
    }

    if (isPoint(p, -1, -1)) {
        if (quillrayState_.load() != 0) {
            postLMouseUp(previousPoint().x, previousPoint().y);
            wrapper2();
            mouse_.setHoldCount(mouse_.holdCount() + 1);
            quillrayState_ = 0;
            setPreviousPoint({});
        }
        isStaring_ = false;
        return true;
    }
    if (isStaring_.load()) {
        hasNoise_ = true;
        isStaring_ = false;
        state.emptyLoops = 0;
        return false;
    }
    if (hasNoise_.load()) {
        state.emptyLoops = 0;
        return false;
    }
    postMousetest(p.x, p.y);
    state.emptyLoops = 0;
    state.lastSinglePoint = p;
    return true;
}

// The loop's period is spent waiting on the queue: a report that comes meanwhile ends the
// wait and is handled by the next pass at once, so a pass is "a report came or a period went
// by" and the counts below keep their meaning.
void EventGeneratorVQ3::sleepStep(PointsThreadState& state, platform::HidReportQueue* queue)
{
    if (!link::transport.commandBusy.load()) {
        const auto period = before1010() ? 5340us : 1500us;
        if (queue && pollsPoints() && !state.hasArrived)
            state.hasArrived = queue->waitNext(
                state.arrived,
                pointsLoopSettled(state) ? std::chrono::duration_cast<std::chrono::microseconds>(kSettledWait)
                                         : std::chrono::microseconds(period));
        else
            platform::sleepFor(period);
    } else if (queue && pollsPoints() && !state.hasArrived) {
        // While a command is under way the loop takes a report the moment it comes, but it
        // waits for one rather than spin: a command to a silent kit is busy for seconds.
        state.hasArrived = queue->waitNext(state.arrived, kBusyWait);
    } else {
        platform::sleepFor(kBusyWait);
    }
    if (state.emptyLoops >= kLiftedAfterEmptyLoops
        && mouse_.releaseLiftedFinger(state.lastSinglePoint.x, state.lastSinglePoint.y))
        state.emptyLoops = 0;
    for (const auto& due : touchDecoder_.ageReleasedSlots())
        mouse_.mulitiMouseType(due.point.x, due.point.y, due.slot, 0, touchDecoder_.reportPointCount());
    // Counted only as far as the tests above look: an idle program runs for weeks.
    if (state.emptyLoops <= kLiftedAfterEmptyLoops)
        ++state.emptyLoops;
}

// Nothing an empty pass counts or releases is under way: the start-up quiet period is over, no
// button waits for its lifted finger, no released finger is ageing, no pen is on a calibration
// target, and the loop is in its touch mode (the touch-area view redraws on empty passes).
bool EventGeneratorVQ3::pointsLoopSettled(const PointsThreadState& state) const
{
    return state.quietCounter >= kQuietLimit && state.emptyLoops > kLiftedAfterEmptyLoops
           && quillrayState_.load() == 0 && link::points.pointsThreadMode.load() == link::PointsMode::Touches
           && !mouse_.buttonDown() && !touchDecoder_.releasesPending();
}

void EventGeneratorVQ3::recordCalibrationPoint()
{
    auto centre = delegate();
    if (centre && centre->answersQuillrayCallbackAtPoint()) {
        const calib::CalibrationTables tables = calib::calibrationSnapshot();
        const int count = tables.calibrationPointCount;
        const int index = link::points.calibrationPointIndex.load();
        const TouchPoint sample = touchDecoder_.calibrationSample();
        centre->Cnumber_(count, tables.displayedTargetTable);
        centre->quillrayCallbackAtPointFromObject(sample.x, sample.y, *this);
        if (index >= 0 && index < calib::kMaxTargets)
            writeCalibrationRecordEntry(calib::calibrationSlotForTap(index, count), sample.x, sample.y,
                                        tables.manualTargetTable[static_cast<std::size_t>(index)]);
        touchDecoder_.setCalibrationSample({-1, -1});
        link::points.calibrationPointIndex += 1;
        touchDecoder_.resetCalibrationPath();
    }
    link::points.calibrationPenPhase = link::PenPhase::Idle;
    ManualCalibrationIcoID();
}

void EventGeneratorVQ3::releasePen()
{
    const TouchPoint at = previousPoint();
    postLMouseUp(at.x, at.y);
    wrapper2();
    isStaring_ = false;
    quillrayState_ = 0;
    setPreviousPoint({});

    int count = 0;
    calib::calibrationTables().with([&](calib::CalibrationTables& t) { count = t.calibrationPointCount; });
    if (link::points.calibrationPointIndex.load() < count)
        return;
    // The last target is done: leave calibration and write the record.
    touchDecoder_.setCalibrationSample({0, 0});
    link::points.pointsThreadMode = link::PointsMode::Touches;
    link::points.calibrationPointIndex = 0;
    finishManualCalibration();
    saveCalibration();
}

// The device's lens calibration and driverless mode go back on after a manual calibration
// (1, 1, 0 with the smoothing and anti-IR values the device last reported: register cache
// entries 19 and 41). Values the device has not reported (its read went unanswered, or a
// command touching them did) are read again first; while they stay unread nothing is
// written, since zeros or another device's values would replace the device's own.
void EventGeneratorVQ3::finishManualCalibration()
{
    if (!commands::registersKnown({19, 41}))
        commands::send(*this, commands::LensCalibrationDriverlessModeEnable(0, 0, 0, 0, 0));
    if (!commands::registersKnown({19, 41})) {
        if (lastCommandCutByEnd() || linkEnding() || HidStart() == 0)
            return;   // no device to tell, or the program's end: not the device's doing
        const std::string reason = "The lens calibration was not switched back on after the calibration: the "
                                   "device did not answer the read of its smoothing and anti-IR levels.";
        platform::log::error(reason);
        if (auto controller = VornDelegate())
            controller->deviceReadFailed(reason);
        return;
    }
    const auto cache = commands::readBack().registerCache;
    commands::send(*this, commands::LensCalibrationDriverlessModeEnable(1, 1, 0, cache[19], cache[41]));
}

} // namespace tessivane
