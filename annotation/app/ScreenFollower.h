#pragma once
// ScreenFollower: moves the overlay to the screen under the mouse. A pass reads the mouse and
// the screen list anew, and asks for a switch when the mouse lies inside a screen's band (the
// screen's frame less a 50-point margin on every side) and the last switch it asked for was to
// another screen. Screen 0 (the main one) is tested first, then screen 1; with one screen only
// screen 0 counts. A pass does nothing while a gesture is being tracked, so no page changes
// under a stroke. Runs on the main thread: a pass when started, then one every 2.2 s.
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace quillray {

class ScreenFollower : public QObject {
public:
    static constexpr std::chrono::milliseconds period{2200};
    static constexpr int margin = 50;

    // State: 0 no switch asked yet, 1 the main screen, 2 the extended screen.
    struct Step {
        std::optional<int> switchTo; // screen index to switch to
        int state = 0;
    };
    // The decision of one pass; global coordinates with y down for the mouse and the frames.
    static Step decide(QPoint mouse, const std::vector<QRect>& screens, int state);
    // Whether the point lies in the frame's band: x + m <= h <= x + w - m, y + m <= v <= y + h - m.
    static bool insideBand(QPoint mouse, const QRect& frame);

    using SwitchRequest = std::function<void(int screenIndex)>;
    using GestureQuery = std::function<bool()>;
    ScreenFollower(SwitchRequest switchTo, GestureQuery isTrackingGesture, QObject* parent = nullptr);
    ~ScreenFollower() override;

    // Starts over: state 0, a pass posted to the main thread now, then one every period.
    void start();
    void stop();
    bool isRunning() const { return timer_.isActive(); }

    // One pass now.
    void pass();
    int state() const { return state_; }
    int passes() const { return passes_; }

private:
    SwitchRequest switchTo_;
    GestureQuery isTrackingGesture_;
    QTimer timer_;
    int state_ = 0;
    int passes_ = 0;
};

} // namespace quillray
