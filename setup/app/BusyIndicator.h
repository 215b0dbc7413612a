#pragma once
// The settings panel's busy indicator: a progress bar that counts up by one every second to
// 100 while the program works, with the mouse cursor hidden until the mouse next moves over
// one of the program's windows. One timer, however often it is started. Main thread only.
#include <QObject>
#include <QPointer>
#include <QTimer>

class QProgressBar;

namespace tessivane {

class BusyIndicator final : public QObject {
public:
    BusyIndicator();
    ~BusyIndicator() override;

    void attach(QProgressBar* bar);
    // Shows the bar at 0 of 100, hides the cursor and starts counting (again).
    void start();
    // One step up; the counting stops at 100.
    void increment();
    // Hides the bar, stops counting and gives the cursor back.
    void stop();

    bool counting() const { return timer_.isActive(); }
    bool cursorHidden() const { return cursorHidden_; }
    int value() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCursor();

    QPointer<QProgressBar> bar_;
    QTimer timer_;
    bool cursorHidden_ = false;
};

} // namespace tessivane
