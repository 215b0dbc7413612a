/*
 * Decodes HID reports into TouchFrames: a screen point for one finger, press and drag events for
 * several, or calibration samples. pointFromHIDEvent parses the report, takes the mutex and picks
 * the path by report kind; calibration positions go through the sample ring and its running
 * average. A lifted finger gives no event at once: multiPath only marks its slot, and repeated
 * ageReleasedSlots calls make the release due. Resets requested through atomic flags wait until
 * applyRequests runs under the mutex.
 */
#include "setup/device/TouchDecoder.h"

#include "platform/foundation/Log.h"
#include "platform/input/EventPoster.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tessivane {

TouchGeometry TouchGeometry::forFrame(double left, double top, double width, double height)
{
    return {left, top, width, height, width / kDeviceRange, height / kDeviceRange};
}

// The point (0, 0) stands for no position: it gives a default frame, whatever kind was asked for.
TouchFrame TouchFrame::at(Kind kind, TouchPoint point)
{
    TouchFrame frame;
    if (point.x != 0 || point.y != 0) {
        frame.kind = kind;
        frame.point = point;
    }
    return frame;
}

namespace {
TouchPoint devicePoint(const TouchRecord& r) { return {double(r.x), double(r.y)}; }
bool isZero(const TouchPoint& p) { return p.x == 0 && p.y == 0; }
} // namespace

TouchFrame TouchDecoder::pointFromHIDEvent(const std::uint8_t* bytes, std::size_t length,
                                           const TouchDecodeContext& context)
{
    const TouchReport report = TouchReport::parse(bytes, length);
    if (!report.carriesPoints())
        return {};

    std::lock_guard lock(mutex_);
    applyRequests();
    reportPointCount_ = report.count;

    if (dumpSwitch_[0].load() || dumpSwitch_[1].load()) {
        if (dumpMode() && report.count != 0)
            dump(report, context.logLevel);
        return {};
    }

    if (report.kind == TouchReport::kTouchKind) {
        // An empty report, or any touch during mouseTest, only repeats the last calibration
        // sample.
        if (report.count == 0 || context.mouseTest)
            return TouchFrame::at(TouchFrame::Kind::Sample, calibrationSample_);
        lastKind_ = report.kind;
        lastFirstRecord_ = devicePoint(report.records[0]);
        TouchFrame result;
        if (context.severalFingers) {
            result.kind = TouchFrame::Kind::Fingers;
            multiPath(report, context.geometry, result);
        } else {
            result = TouchFrame::at(TouchFrame::Kind::Point, singlePath(report, context.geometry));
        }
        // With a window of 1 the average is the newest record itself, since the running sum drops
        // the previous sample and adds this one.
        if (context.calibrationPenPhase == 1) {
            pushUnlocked(lastFirstRecord_);
            calibrationSample_ = smoothedUnlocked(1);
        }
        return result;
    }

    return rawPenPath(report);
}

TouchPoint TouchDecoder::singlePath(const TouchReport& report, const TouchGeometry& g) const
{
    // Truncated to whole units first, then taken as 16-bit values as the posted events are.
    const TouchRecord& r = report.records[0];
    // Both truncations count: a scaled 200.9 with a left edge of 10.5 gives 200, then 210.5, then
    // 210, where truncating once would give 211.
    const double x = std::trunc(std::trunc(r.x * g.scaleX) + g.left);
    const double y = std::trunc(g.top + std::trunc(r.y * g.scaleY));
    return {double(platform::EventLocation::wrap16(x)), double(platform::EventLocation::wrap16(y))};
}

// Slots go by the record's place in the report, not by its identifier. Each record gives at most
// one event, so fingerCount cannot pass the report's count. A slot with state 0 and a zero
// previous is free for a press.
void TouchDecoder::multiPath(const TouchReport& report, const TouchGeometry& g, TouchFrame& frame)
{
    auto event = [&](TouchPoint p, int identifier, FingerPhase phase) {
        frame.fingers[static_cast<std::size_t>(frame.fingerCount++)] = {p, identifier, phase, report.count};
    };
    for (int k = 0; k < report.count; ++k) {
        const TouchRecord& r = report.records[static_cast<std::size_t>(k)];
        Slot& slot = slots_[static_cast<std::size_t>(k)];
        const TouchPoint p{r.x * g.scaleX + g.left, r.y * g.scaleY + g.top};
        slot.point = p;
        if (isZero(slot.previous) && r.state == TouchReport::kTouching && slot.state == 0) {
            slot.age = 0;
            slot.state = TouchReport::kTouching;
            slot.previous = p;
            event(p, r.identifier, FingerPhase::Press);
        } else if (std::abs(slot.previous.x - p.x) <= kMultiDragReach && std::abs(slot.previous.y - p.y) <= kMultiDragReach
                   && r.state == TouchReport::kTouching && slot.state == TouchReport::kTouching) {
            // previous follows the finger, so the reach limits one step, not the whole drag. A
            // jump beyond it gives no event and leaves previous where it was.
            slot.previous = p;
            event(p, r.identifier, FingerPhase::Drag);
            slot.age = 1;
        } else if (r.state == TouchReport::kReleased && slot.state == TouchReport::kTouching) {
            // Age 2 starts the countdown in ageReleasedSlots; a new press sets the age to 0 and so
            // calls the release off.
            slot.age = 2;
            slot.state = 0;
            slot.previous = {};
        }
    }
}

TouchFrame TouchDecoder::rawPenPath(const TouchReport& report)
{
    lastKind_ = report.kind;
    if (report.declaredCount < 1 || report.declaredCount > TouchReport::kMaxRecords || report.count == 0)
        return TouchFrame::at(TouchFrame::Kind::Sample, calibrationSample_);
    // c counts the reports before this one. Samples queue up from kRawQueueStart on and are given
    // out from kRawQueueDelay on; then each report adds one and takes the oldest, so the output
    // trails the pen.
    const int c = rawReportCount_;
    rawReportCount_ = c + 1;
    if (c >= kRawQueueStart && rawQueueFill_ < kRawQueueSize) {
        rawQueue_[static_cast<std::size_t>((rawQueueHead_ + rawQueueFill_) % kRawQueueSize)] =
            devicePoint(report.records[0]);
        ++rawQueueFill_;
    }
    if (c < kRawQueueDelay || rawQueueFill_ == 0)
        return {};
    const TouchPoint oldest = rawQueue_[static_cast<std::size_t>(rawQueueHead_)];
    rawQueueHead_ = (rawQueueHead_ + 1) % kRawQueueSize;
    --rawQueueFill_;
    pushUnlocked(oldest);
    calibrationSample_ = smoothedUnlocked(kRawWindow);
    return TouchFrame::at(TouchFrame::Kind::Point, calibrationSample_);
}

// The running sum is only right while one window is used from one reset to the next, which
// each path does. The first samples after a reset are averaged over what there is.
TouchPoint TouchDecoder::smoothedUnlocked(int window)
{
    const int n = sampleCount_;
    auto at = [this](int i) { return ring_[static_cast<std::size_t>(((i % kRingSize) + kRingSize) % kRingSize)]; };
    // With a window of 3 and x samples 3, 6, 9, 12 the sums are 3, 9, 18 and then 18 - 3 + 12 =
    // 27, which gives 3, 4.5, 6 and 9. Every call with two or more samples adds the newest, so
    // call once after each push. kRingSize must exceed the window, or the outgoing sample would
    // already be overwritten.
    if (window >= 1 && n > window) {
        const TouchPoint out = at(n - window - 1);
        const TouchPoint in = at(n - 1);
        sampleSum_ = {sampleSum_.x - out.x + in.x, sampleSum_.y - out.y + in.y};
        return {sampleSum_.x / window, sampleSum_.y / window};
    }
    if (n >= 2) {
        const TouchPoint in = at(n - 1);
        sampleSum_ = {sampleSum_.x + in.x, sampleSum_.y + in.y};
        return {sampleSum_.x / n, sampleSum_.y / n};
    }
    // With at most one sample the sum starts afresh, which is why a reset only has to set
    // sampleCount_ to 0.
    sampleSum_ = ring_[0];
    return ring_[0];
}

// Needs mutex_ held. A pending reset is applied before the store, so this sample becomes the first
// of the new series.
void TouchDecoder::pushUnlocked(TouchPoint sample)
{
    applyRequests();
    ring_[static_cast<std::size_t>(sampleCount_ % kRingSize)] = sample;
    ++sampleCount_;
}

TouchPoint TouchDecoder::smoothedCalibrationPoint(int window)
{
    std::lock_guard lock(mutex_);
    applyRequests();
    return smoothedUnlocked(window);
}

void TouchDecoder::pushSample(TouchPoint sample)
{
    std::lock_guard lock(mutex_);
    pushUnlocked(sample);
}

// Needs mutex_ held. Each exchange takes a request and clears it in one step, so one made just
// afterwards is kept for the next run.
void TouchDecoder::applyRequests()
{
    if (sampleResetRequested_.exchange(false))
        sampleCount_ = 0;
    if (rawQueueClearRequested_.exchange(false)) {
        rawQueueHead_ = 0;
        rawQueueFill_ = 0;
    }
    if (countersClearRequested_.exchange(false))
        rawReportCount_ = 0;
}

// Leaves raw device coordinates in the slots at any log level; only the logging depends on it. One
// touch reads "ID : 0 ->(120 , 340 [1])".
void TouchDecoder::dump(const TouchReport& report, long logLevel)
{
    std::string line = "\nID :";
    for (int k = 0; k < report.count; ++k) {
        const TouchRecord& r = report.records[static_cast<std::size_t>(k)];
        slots_[static_cast<std::size_t>(k)].point = devicePoint(r);
        // Appended piece by piece (" " + a temporary draws a false GCC 12 -Wrestrict warning).
        line += ' ';
        line += std::to_string(k);
        line += " ->(";
        line += std::to_string(r.x);
        line += " , ";
        line += std::to_string(r.y);
        line += " [";
        line += std::to_string(r.state);
        line += "])";
    }
    if (logLevel == 1 || logLevel == 5)
        platform::log::info(line);
}

TouchPoint TouchDecoder::calibrationSample() const
{
    std::lock_guard lock(mutex_);
    return calibrationSample_;
}

void TouchDecoder::setCalibrationSample(TouchPoint sample)
{
    std::lock_guard lock(mutex_);
    calibrationSample_ = sample;
}

TouchPoint TouchDecoder::lastFirstRecord() const
{
    std::lock_guard lock(mutex_);
    return lastFirstRecord_;
}

std::uint8_t TouchDecoder::lastKind() const
{
    std::lock_guard lock(mutex_);
    return lastKind_;
}

int TouchDecoder::rawReportCount() const
{
    std::lock_guard lock(mutex_);
    // A clear that was requested but not yet applied already reads as 0.
    return countersClearRequested_.load() ? 0 : rawReportCount_;
}

int TouchDecoder::sampleCount() const
{
    std::lock_guard lock(mutex_);
    return sampleResetRequested_.load() ? 0 : sampleCount_;
}

void TouchDecoder::resetCalibrationPath()
{
    std::lock_guard lock(mutex_);
    applyRequests();
    sampleCount_ = 0;
    rawReportCount_ = 0;
    rawQueueHead_ = 0;
    rawQueueFill_ = 0;
}

std::vector<TouchDecoder::Release> TouchDecoder::ageReleasedSlots()
{
    std::vector<Release> due;
    std::lock_guard lock(mutex_);
    const int last = reportPointCount_.load() - 1;
    for (int k = 0; k < kSlots; ++k) {
        Slot& slot = slots_[static_cast<std::size_t>(k)];
        // A slot released at age 2 reaches 12 on the tenth call. Only the slot of the latest
        // report's last record then yields a release; the others just return to age 0.
        if (slot.age < 2 || slot.age > 12)
            continue;
        ++slot.age;
        if (slot.age >= 12) {
            if (k == last)
                due.push_back({k, slot.point});
            slot.age = 0;
        }
    }
    return due;
}

bool TouchDecoder::releasesPending() const
{
    std::lock_guard lock(mutex_);
    // Tests the same age range as ageReleasedSlots; the two have to change together.
    return std::any_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.age >= 2 && s.age <= 12; });
}

int TouchDecoder::Switch0x32or0x01ToONoff(int on)
{
    dumpSwitch_[0] = on != 0;
    dumpSwitch_[1] = on != 0;
    reportPointCount_ = 0;
    // rawReportCount_ is guarded by the mutex, which is not taken here, so its clearing is left to
    // applyRequests.
    countersClearRequested_ = true;
    return on;
}

std::array<TouchPoint, TouchDecoder::kSlots> TouchDecoder::allPoint()
{
    std::lock_guard lock(mutex_);
    std::array<TouchPoint, kSlots> out{};
    for (int k = 0; k < kSlots; ++k) {
        out[static_cast<std::size_t>(k)] = slots_[static_cast<std::size_t>(k)].point;
        // A slot that no report has written since the last call therefore answers 4294967295 for
        // both coordinates.
        slots_[static_cast<std::size_t>(k)].point = {4294967295.0, 4294967295.0};
    }
    return out;
}

TouchDecoder::Slot TouchDecoder::slot(int k) const
{
    std::lock_guard lock(mutex_);
    if (k < 0 || k >= kSlots)
        return {};
    return slots_[static_cast<std::size_t>(k)];
}

} // namespace tessivane
