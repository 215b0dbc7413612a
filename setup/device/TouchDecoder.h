#pragma once
// The touch report decoder of the device link and the state it keeps between reports.
//
// pointFromHIDEvent() turns one report into a TouchFrame that says what happened; the link
// hands it to its MouseEventInjector, which posts it. The decoder posts nothing itself.
//
// Threads: decoding and everything not marked otherwise runs on the points thread. The
// operations marked "any thread" only leave a request that the points thread carries out
// before it next touches the state concerned, so no table is changed under the decoder.
#include "setup/device/TouchReport.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tessivane {

// The selected screen as the decoder maps onto it: its frame in desktop coordinates (Qt's
// logical units, origin at the top left of the virtual desktop, y down) and the scale from
// device units.
struct TouchGeometry {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double scaleX = 0;   // width / 32767
    double scaleY = 0;   // height / 32767

    static constexpr double kDeviceRange = 32767.0;
    static TouchGeometry forFrame(double left, double top, double width, double height);
    bool operator==(const TouchGeometry&) const = default;
};

struct TouchPoint {
    double x = 0;
    double y = 0;
    bool operator==(const TouchPoint&) const = default;
};

// One event of the several-finger path: a finger pressed, dragged or released. The values
// are the `type` of the link's mulitiMouseType.
enum class FingerPhase { Release = 0, Press = 1, Drag = 2 };

struct FingerEvent {
    TouchPoint point;        // desktop coordinates
    int identifier = 0;
    FingerPhase phase = FingerPhase::Press;
    int count = 0;           // the report's point count
    bool operator==(const FingerEvent&) const = default;
};

// What one report comes to.
struct TouchFrame {
    enum class Kind {
        Nothing,   // no touch data, dump mode, the raw pen delay line filling
        Fingers,   // several-finger mode: `fingers` holds the events to post, in order
        Sample,    // the calibration sample: a touch report without points, any touch report
                   // while mouseTest is set, a raw pen report with a count outside 1..10
        Point,     // the first finger in desktop coordinates (single-finger mode) or the
                   // delayed, smoothed raw pen position in device units
    };
    Kind kind = Kind::Nothing;
    TouchPoint point;        // Sample and Point
    std::array<FingerEvent, TouchReport::kMaxRecords> fingers{};
    int fingerCount = 0;

    // A sample or point at (0, 0) counts as nothing, as the link has always taken it.
    static TouchFrame at(Kind kind, TouchPoint point);
};

struct TouchDecodeContext {
    TouchGeometry geometry;
    bool mouseTest = false;
    int calibrationPenPhase = 0;
    bool severalFingers = false;   // the edition's `DeviceModeOS10`
    long logLevel = 0;
};

class TouchDecoder {
public:
    static constexpr int kSlots = TouchReport::kMaxRecords;
    static constexpr int kRingSize = 30;
    static constexpr int kRawQueueSize = 30;
    static constexpr int kRawQueueStart = 4;    // reports before pen points enter the queue
    static constexpr int kRawQueueDelay = 24;   // reports before the queue gives points out
    static constexpr int kRawWindow = 8;
    static constexpr double kMultiDragReach = 25.0;

    TouchFrame pointFromHIDEvent(const std::uint8_t* bytes, std::size_t length, const TouchDecodeContext& context);

    // The moving average over the last `window` samples of the sample ring (see the .cpp).
    TouchPoint smoothedCalibrationPoint(int window);
    void pushSample(TouchPoint sample);

    TouchPoint calibrationSample() const;            // any thread
    void setCalibrationSample(TouchPoint sample);
    // The first record of the last touch report, in device units.
    TouchPoint lastFirstRecord() const;
    std::uint8_t lastKind() const;
    int reportPointCount() const { return reportPointCount_.load(); }   // any thread
    void setReportPointCount(int count) { reportPointCount_ = count; }
    int takeReportPointCount() { return reportPointCount_.exchange(0); }   // any thread
    int rawReportCount() const;
    int sampleCount() const;

    // After a recorded calibration point: sample ring, raw counter and raw queue start over.
    void resetCalibrationPath();

    // The several-finger release: ages every released slot by one pass; a slot whose age
    // runs out is freed, and returned when it was the last slot of the last report (its
    // left-button up is then due).
    struct Release {
        int slot = 0;
        TouchPoint point;
    };
    std::vector<Release> ageReleasedSlots();
    // Whether a released slot is still ageing (the passes above have work to do).
    bool releasesPending() const;

    // ---- any thread ----
    // Sets both dump flags and clears the report and raw counters. Returns `on`.
    int Switch0x32or0x01ToONoff(int on);
    bool dumpMode() const { return dumpSwitch_[0].load() && dumpSwitch_[1].load(); }
    // A button up resets the ring's sample count.
    void requestSampleReset() { sampleResetRequested_ = true; }
    // A calibration that steps back drops the pen points waiting in the raw queue.
    void requestRawQueueClear() { rawQueueClearRequested_ = true; }
    // The slot points, after which every slot point reads (4294967295, 4294967295).
    std::array<TouchPoint, kSlots> allPoint();

    // Slot tables (tests and the sleep step).
    struct Slot {
        TouchPoint point;      // of the last report
        TouchPoint previous;   // where the slot's last event was posted; (0, 0) when free
        int state = 0;         // 0 free, 7 touching
        int age = 0;           // 0 pressed, 1 dragging, 2..12 passes since the release
    };
    Slot slot(int k) const;

private:
    void applyRequests();   // with mutex_ held
    TouchPoint singlePath(const TouchReport& report, const TouchGeometry& g) const;
    void multiPath(const TouchReport& report, const TouchGeometry& g, TouchFrame& frame);
    TouchFrame rawPenPath(const TouchReport& report);
    TouchPoint smoothedUnlocked(int window);
    void pushUnlocked(TouchPoint sample);
    void dump(const TouchReport& report, long logLevel);

    mutable std::mutex mutex_;
    std::array<Slot, kSlots> slots_{};
    std::array<TouchPoint, kRingSize> ring_{};
    int sampleCount_ = 0;
    TouchPoint sampleSum_;
    TouchPoint calibrationSample_;
    TouchPoint lastFirstRecord_;
    std::uint8_t lastKind_ = 0;
    int rawReportCount_ = 0;
    std::array<TouchPoint, kRawQueueSize> rawQueue_{};
    int rawQueueHead_ = 0;
    int rawQueueFill_ = 0;

    std::atomic<int> reportPointCount_{0};
    std::atomic<bool> dumpSwitch_[2] = {false, false};
    std::atomic<bool> sampleResetRequested_{false};
    std::atomic<bool> rawQueueClearRequested_{false};
    std::atomic<bool> countersClearRequested_{false};
};

} // namespace tessivane
