#pragma once
// A manual calibration: one target at a time on a full-screen window of the calibration
// screen. While a run goes on the centre is the device link's calibration delegate: the
// points thread hands it each accepted point (and collects the calibration record itself),
// and the centre moves the target on and beeps. The last target closes the window and posts
// "kCalibrationCompleted"; Escape in the window restores the link and posts
// "kCalibrationDidCanceled", which every centre answers by closing its window. After a cancel
// the centre builds a grid of projective maps (Calibrator) from the points the device holds.
//
// Threads: Cnumber_ and quillrayCallbackAtPointFromObject run on the points thread and post
// nextTarget to the main thread without waiting; everything else runs on the main thread.
// The window state shared by every centre is in CalibrationWindowState.h.
#include "setup/calibration/CalibrationWindowState.h"
#include "setup/calibration/Calibrator.h"
#include "setup/device/EventGeneratorVQ3Protocols.h"

#include "platform/foundation/NotificationCenter.h"

#include <QColor>
#include <QRect>
#include <QSize>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tessivane {

class EventGeneratorVQ3;
class KVLCalibrationTarget;
class KVLCalibrationWindow;
class MenuCalibrationView;

class KVLCalibrationCenter final : public EventGeneratorVQ3CallbackProtocol,
                                   public KVLCalibrationProtocol,
                                   public std::enable_shared_from_this<KVLCalibrationCenter> {
public:
    // A centre on `screen` (the window system's frame). `link` is the device link it drives;
    // null: the shared one. Main thread.
    static std::shared_ptr<KVLCalibrationCenter> initWithModeBackgroundColorTargetBezelStyleScreen(
        int mode, const QColor& backgroundColor, unsigned targetBezelStyle, const QRect& screen,
        EventGeneratorVQ3* link = nullptr);
    ~KVLCalibrationCenter() override;
    KVLCalibrationCenter(const KVLCalibrationCenter&) = delete;
    KVLCalibrationCenter& operator=(const KVLCalibrationCenter&) = delete;

    // The manual inset and the first target's offset (percent), shared by every centre.
    void calibrationOfset(double inset, const calib::PercentPoint& offset);
    double setcalibrationOfset() const;
    // The grid for a target count: 80 -> 8 x 10, 25 -> 5 x 5, 9 -> 3 x 3, anything else
    // 2 x 2; the calibrators are emptied.
    void setTotalPoints(long count);
    // Starts a run (the argument is not read).
    void startCalibration(int);

    // ---- The link's calibration delegate (points thread) -------------------------------
    void Cnumber_(int count, const calib::TargetTable& table) override;
    void quillrayCallbackAtPointFromObject(double x, double y, EventGeneratorVQ3& sender) override;

    // ---- Steps (main thread) -----------------------------------------------------------
    // Shows the next target, or after the last one closes the window and posts
    // "kCalibrationCompleted"; then beeps.
    void nextTarget();
    // The same for the current target (after a step back).
    void Targetold();
    // The observer of "kCalibrationDidCanceled".
    void calibrationDidCancel(const platform::Notification& notification);

    // ---- The calibrators -----------------------------------------------------------------
    // Sets the grid from the number of points, keeps them and builds the calibrators.
    void setCalibrationPoints(const std::vector<CalibrationMapPoint>& points);
    // One calibrator per grid cell, row by row; a cell whose quad gives no map gets none.
    void createCalibrator();
    CalibrationMapPoint mapPointFrom(CalibrationMapPoint point) override;
    const std::vector<std::shared_ptr<Calibrator>>& calibrators() const { return calibrators_; }

    // ---- Accessors -------------------------------------------------------------------------
    int mode() const { return mode_; }
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& colour);   // an invalid colour is ignored
    QColor targetBackgroundColor() const;
    void setTargetBackgroundColor(const QColor& colour);
    unsigned targetBezelStyle() const;
    void setTargetBezelStyle(unsigned style);
    QRect calibrationScreen() const { return calibrationScreen_; }
    void setCalibrationScreen(const QRect& screen);   // an empty frame is ignored
    const std::string& calibrationBeep() const { return calibrationBeep_; }
    void setCalibrationBeep(const std::string& sound);   // "" and the same sound are ignored
    long totalPoints() const { return totalPoints_; }
    long rows() const { return rows_; }
    long columns() const { return columns_; }
    void setCalibrationRowsColumns(long rows, long columns);
    QSize targetSize() const;
    void setTargetSize(const QSize& size);
    // The target button; the controller restyles it (icon, size, image position).
    KVLCalibrationTarget* calibrationTarget() const { return target_; }
    // Replaces the target button with one the centre takes over.
    void setCalibrationTarget(std::unique_ptr<KVLCalibrationTarget> target);
    std::vector<CalibrationMapPoint> calibrationPoints() const;
    KVLCalibrationWindow* calibrationWindow() const { return window_.get(); }
    MenuCalibrationView* hintView() const { return hint_; }

private:
    KVLCalibrationCenter(int mode, const QColor& backgroundColor, unsigned targetBezelStyle, const QRect& screen,
                         EventGeneratorVQ3* link);
    EventGeneratorVQ3& link() const;
    void showTarget(int step);
    void placeTarget(const calib::WindowPoint& pixel);
    void saveUiMode();
    void restoreUiMode();

    int mode_;
    QColor backgroundColor_;
    EventGeneratorVQ3* link_;
    // The window owns the target and the hint view (Qt children).
    std::unique_ptr<KVLCalibrationWindow> window_;
    KVLCalibrationTarget* target_ = nullptr;
    MenuCalibrationView* hint_ = nullptr;
    QRect calibrationScreen_;
    Qt::WindowStates oldMode_ = Qt::WindowNoState;
    mutable std::mutex pointsMutex_;
    std::vector<CalibrationMapPoint> calibrationPoints_;
    std::string calibrationBeep_ = "Tink";
    long totalPoints_ = 0;
    long rows_ = 2;
    long columns_ = 2;
    std::vector<std::shared_ptr<Calibrator>> calibrators_;
    bool autoCalibration_ = false;
    std::atomic<bool> canProcessQuillraySignal_{false};
    platform::ObserverToken cancelObserver_;
};

} // namespace tessivane
