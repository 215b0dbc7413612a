#pragma once
// The settings panel's busy indicator: a progress bar that counts up by one every second to
// 100 while the program works, with the mouse cursor hidden until the mouse next moves over
// one of the program's windows. One timer, however often it is started. Main thread only.
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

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
    // The same after the given pause, without holding the event loop meanwhile; a start()
    // before the pause is over cancels it.
    void stopAfter(std::chrono::milliseconds pause);
    bool stopPending() const { return stopTimer_.isActive(); }

    bool counting() const { return timer_.isActive(); }
    bool cursorHidden() const { return cursorHidden_; }
    int value() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCursor();

    QPointer<QProgressBar> bar_;
    QTimer timer_;
    QTimer stopTimer_;
    bool cursorHidden_ = false;
};

} // namespace tessivane
