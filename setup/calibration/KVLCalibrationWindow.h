#pragma once
// The full-screen window of a manual calibration: frameless, dark grey, on the calibration
// screen above the desktop's panels. It holds the keyboard while it is shown, so that Escape
// (cancel) and the up arrow (one target back) reach it while the pen moves the pointer; no
// other key does anything.
#include <QWidget>

namespace tessivane {

class EventGeneratorVQ3;

class KVLCalibrationWindow final : public QWidget {
public:
    // `link` is the device link the keys drive; null: the shared one.
    explicit KVLCalibrationWindow(EventGeneratorVQ3* link = nullptr);

    // Shows the window full screen on the screen of `frame` and takes the keyboard.
    void showOn(const QRect& frame);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Escape: the link back to its normal state on the device thread, then
    // "kCalibrationDidCanceled" on this one.
    void cancel();
    // Up arrow: one target back, never before the first.
    void stepBack();
    EventGeneratorVQ3& link() const;

    EventGeneratorVQ3* link_;
    bool cancelling_ = false;
};

} // namespace tessivane
