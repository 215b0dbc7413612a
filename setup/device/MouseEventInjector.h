#pragma once
// The device link's mouse events: left and right buttons posted through the EventPoster
// service, the single-finger state machine with its long press, and the several-finger
// events with theirs.
//
// Positions are desktop coordinates (Qt's logical units, top left of the virtual desktop);
// the poster truncates them and keeps their low 16 bits. Without a connection nothing is
// posted, but every state change happens all the same.
//
// The injector knows nothing of the decoder: it posts the TouchFrame the decoder made, and
// a button up leaves a request to restart the calibration samples, which the link takes to
// the decoder before the next report.
//
// Threads: the state machines run on the points thread. SetmouseTest, postLMouseClick,
// clearHoldCount and takeSampleReset may be called from any thread.
#include "setup/device/TouchDecoder.h"

#include "platform/input/EventPoster.h"

#include <atomic>
#include <cstdint>

namespace tessivane {

class MouseEventInjector final {
public:
    // Click states.
    static constexpr int kNoButton = 0;
    static constexpr int kLeftHeld = 1;
    static constexpr int kRightHeld = 3;      // after a long press
    static constexpr int kRightClicked = 4;   // right click done, finger still down
    // A finger that stays within kHoldReach of where it came down for kHoldReports reports
    // (the down counted) turns into a right button on the next one.
    static constexpr int kHoldReports = 192;
    static constexpr double kHoldReach = 6.0;
    static constexpr int kMultiHoldReports = 201;
    static constexpr double kMultiHoldReach = 30.0;

    void postLMouseDown(double x, double y);
    void postLMouseDrag(double x, double y);
    void postLMouseUp(double x, double y);
    void postRMouseDown(double x, double y);
    void postRMouseUp(double x, double y);
    void postRMouseClick(double x, double y);

    // One step of the single-finger machine (nothing at all while mouseTest is set).
    void postMousetest(double x, double y);
    // The finger has been lifted (five empty loops): ends a held left button or a finished
    // right click with a left up, and a right button held by a long press with a right up,
    // so that no button stays down. Answers whether an event was due.
    bool releaseLiftedFinger(double x, double y);

    // One several-finger event: type 1 press, 2 drag, anything else release; count is the
    // report's point count.
    void mulitiMouseType(double x, double y, int identifier, int type, int count);
    // Posts the several-finger events of a frame in order (nothing for other kinds).
    void postFingerEvents(const TouchFrame& frame);

    // Whether a button went up since the last call (the calibration samples start over).
    bool takeSampleReset() { return sampleResetDue_.exchange(false); }

    void SetmouseTest(int value) { mouseTest_ = value; }
    int mouseTest() const { return mouseTest_.load(); }
    int postLMouseClick() const { return clickState_.load(); }
    // Whether a button is down that a lifted finger still has to release.
    bool buttonDown() const
    {
        const int state = clickState_.load();
        return state == kLeftHeld || state == kRightHeld || state == kRightClicked;
    }
    int holdCount() const { return holdCount_.load(); }
    void setHoldCount(int value) { holdCount_ = value; }
    // What a release runs on the main thread: the long-press count starts over.
    void clearHoldCount() { holdCount_ = 0; }
    int multiHoldCount() const { return multiHoldCount_.load(); }

private:
    static void post(platform::MouseEventType type, double x, double y, int number, int clicks, int pressure);
    void resetSamples();

    std::atomic<int> mouseTest_{0};
    std::atomic<int> clickState_{kNoButton};
    std::atomic<int> holdCount_{0};
    double holdAnchorX_ = 0;
    double holdAnchorY_ = 0;
    std::atomic<int> multiHoldCount_{0};
    platform::EventLocation multiHoldAnchor_;
    std::atomic<bool> multiEventBusy_{false};
    std::atomic<bool> sampleResetDue_{false};
};

} // namespace tessivane
