/*
 * Leads the user through the targets of a manual calibration and turns points held by the device
 * into a grid of maps. startCalibration places the first target and makes the centre the link's
 * delegate. Each point then arrives on the points thread, is stored under pointsMutex_ and posts
 * nextTarget, which raises the shared step and either places the next target or ends the run. A
 * cancel loads the device's points instead and builds the calibrators that mapPointFrom searches.
 * The step, target table and window frame are program-wide, so centres share them rather than each
 * having their own.
 */
#include "setup/calibration/KVLCalibrationCenter.h"

#include "setup/calibration/KVLCalibrationTarget.h"
#include "setup/calibration/KVLCalibrationWindow.h"
#include "setup/calibration/MenuCalibrationView.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/desktop/SystemSound.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainThread.h"
#include "platform/foundation/NumberText.h"
#include "platform/foundation/Services.h"

#include <algorithm>
#include <cmath>

namespace tessivane {

namespace {

// The grid of a target count: rows and columns.
std::pair<long, long> gridFor(long count)
{
    switch (count) {
    case 80: return {8, 10};
    case 25: return {5, 5};
    case 9: return {3, 3};
    // Other counts use just the first four points: 30 points give a 2 x 2 grid built from points 0
    // to 3.
    default: return {2, 2};
    }
}

// A rectangle in window coordinates with y up, as the window system's (y down) rectangle of
// a window of height h.
QRectF flipped(double x, double y, double width, double height, double h)
{
    // In a window 1000 high, a rectangle with its lower edge at y 900 and height 50 gets its top
    // at 1000 - 950 = 50.
    return QRectF(x, h - (y + height), width, height);
}

} // namespace

std::shared_ptr<KVLCalibrationCenter> KVLCalibrationCenter::initWithModeBackgroundColorTargetBezelStyleScreen(
    int mode, const QColor& backgroundColor, unsigned targetBezelStyle, const QRect& screen, EventGeneratorVQ3* link)
{
    // The link may drop the last reference on its points thread (the save after the last
    // target): the windows go on the main thread.
    std::shared_ptr<KVLCalibrationCenter> centre(
        new KVLCalibrationCenter(mode, backgroundColor, targetBezelStyle, screen, link), [](KVLCalibrationCenter* c) {
            if (platform::isMainThread())
                delete c;
            else
                platform::postToMainThread([c] { delete c; });
        });
    // The observer holds a weak reference, since a strong one would keep the centre alive for as
    // long as it is registered. It is added here and not in the constructor because the weak
    // reference needs the finished shared pointer.
    std::weak_ptr<KVLCalibrationCenter> self = centre;
    centre->cancelObserver_ = platform::Services::get<platform::NotificationCenter>().addObserver(
        "kCalibrationDidCanceled", nullptr, [self](const platform::Notification& n) {
            if (auto c = self.lock())
                c->calibrationDidCancel(n);
        });
    return centre;
}

KVLCalibrationCenter::KVLCalibrationCenter(int mode, const QColor& backgroundColor, unsigned targetBezelStyle,
                                           const QRect& screen, EventGeneratorVQ3* link)
    : mode_(mode), backgroundColor_(backgroundColor), link_(link),
      window_(std::make_unique<KVLCalibrationWindow>(link)), calibrationScreen_(screen)
{
    target_ = new KVLCalibrationTarget(targetBezelStyle, window_.get());
    target_->setText(QString());

    // The hint sits to the right of the first target.
    const auto tables = calib::calibrationWindowTables().snapshot();
    const double w = screen.width(), h = screen.height();
    // On a 1000 x 800 screen with inset 10 and no offset the first target is at (100, 720), y up.
    // The hint then starts at x 150 with its top at 37.75 from the window's top. This is worked
    // out once, so a later calibrationOfset does not move the hint.
    const double firstX = (tables.firstTargetOffset.x + tables.calibrationInset) * w / 100;
    const double firstY = h - (tables.calibrationInset + tables.firstTargetOffset.y) * h / 100;
    hint_ = new MenuCalibrationView(link, window_.get());
    hint_->setGeometry(flipped(firstX + 50, firstY - 52.25, 157.5, 94.5, h).toRect());
}

KVLCalibrationCenter::~KVLCalibrationCenter() = default;

EventGeneratorVQ3& KVLCalibrationCenter::link() const
{
    // A null link is resolved at each use, not at construction.
    return link_ ? *link_ : EventGeneratorVQ3::sharedEventGeneratorVQ3();
}

void KVLCalibrationCenter::calibrationOfset(double inset, const calib::PercentPoint& offset)
{
    calib::calibrationWindowTables().with([&](calib::CalibrationWindowTables& t) {
        t.calibrationInset = inset;
        t.firstTargetOffset = offset;
    });
}

double KVLCalibrationCenter::setcalibrationOfset() const
{
    return calib::calibrationWindowTables().snapshot().calibrationInset;
}

void KVLCalibrationCenter::setTotalPoints(long count)
{
    totalPoints_ = count;
    std::tie(rows_, columns_) = gridFor(count);
    // The old calibrators belong to the previous grid. A count of 80 reserves room for 7 x 9 = 63
    // new ones, one for each cell between neighbouring points.
    calibrators_.clear();
    calibrators_.reserve(static_cast<std::size_t>((rows_ - 1) * (columns_ - 1)));
}

void KVLCalibrationCenter::startCalibration(int)
{
    // Taken before showOn, so that restoreUiMode has the window state from before the run.
    saveUiMode();
    {
        std::lock_guard lock(pointsMutex_);
        calibrationPoints_.clear();
        // A negative total would become a huge size in the cast, so it is held to 0.
        calibrationPoints_.reserve(static_cast<std::size_t>(std::max(totalPoints_, 0L)));
    }
    const QRect frame = calibrationScreen_;
    window_->setGeometry(frame);

    const double w = frame.width(), h = frame.height();
    const calib::WindowPoint first = calib::calibrationWindowTables().with([&](calib::CalibrationWindowTables& t) {
        // Percentages become whole pixels with y counted from the bottom: inset 10 and offset 0 on
        // 1000 x 800 give (100, 720).
        t.targetPixel = {std::trunc((t.firstTargetOffset.x + t.calibrationInset) / 100 * w),
                         std::trunc(h * (100 - (t.calibrationInset + t.firstTargetOffset.y)) / 100)};
        // The frame must be stored before placeTarget runs, because that takes the window height
        // from the shared tables.
        t.calibrationWindowFrame = frame;
        return t.targetPixel;
    });
    placeTarget(first);
    // Step 0 is the target just placed, so the first accepted point leads to step 1.
    calib::calibrationStep = 0;
    canProcessQuillraySignal_ = true;

    // The link gets its delegate after the points, target and step are reset, since points may
    // arrive on another thread from here on. shared_from_this needs the centre to be held by a
    // shared pointer, which the private constructor and the factory ensure.
    link().setDelegate(shared_from_this());
    window_->showOn(frame);
    hint_->update();
}

void KVLCalibrationCenter::placeTarget(const calib::WindowPoint& pixel)
{
    const double h = calib::calibrationWindowTables().snapshot().calibrationWindowFrame.height();
    const QSize size = target_->size();
    // Centres the button on the pixel and turns y round: pixel (100, 720) in a window 800 high
    // puts a 60 x 60 button at (70, 50).
    target_->move(static_cast<int>(std::trunc(pixel.x - size.width() / 2.0)),
                  static_cast<int>(std::trunc(h - pixel.y - size.height() / 2.0)));
}

void KVLCalibrationCenter::Cnumber_(int count, const calib::TargetTable& table)
{
    calib::calibrationTargetCount = count;
    // Only the copy is limited to kMaxTargets. The shared count keeps the value given, and
    // showTarget limits its own index into the table.
    const int n = std::clamp(count, 0, calib::kMaxTargets);
    calib::calibrationWindowTables().with([&](calib::CalibrationWindowTables& t) {
        std::copy(table.begin(), table.begin() + n, t.calibrationTargets.begin());
    });
}

void KVLCalibrationCenter::quillrayCallbackAtPointFromObject(double x, double y, EventGeneratorVQ3&)
{
    {
        // The lock covers just the append, so readers on the main thread wait no longer than that.
        std::lock_guard lock(pointsMutex_);
        calibrationPoints_.push_back({x, y});
    }
    // The posted step holds a weak reference, so it does nothing if the centre is gone by the time
    // the main thread reaches it.
    std::weak_ptr<KVLCalibrationCenter> self = weak_from_this();
    platform::postToMainThread([self] {
        if (auto c = self.lock())
            c->nextTarget();
    });
    platform::log::info("THE 858 quillrayCallbackAtPoint:{" + platform::numbers::shortest(x) + ", " +
                        platform::numbers::shortest(y) + "}");
}

void KVLCalibrationCenter::nextTarget()
{
    // fetch_add answers the step before the increase: from 0 the counter becomes 1 and target 1 is
    // shown. A negative step is still counted up but shows nothing, so -1 becomes 0 without moving
    // the target.
    const int step = calib::calibrationStep.fetch_add(1);
    if (step < 0)
        return;
    showTarget(step + 1);
}

// Reads the step without raising it, so a step set back elsewhere is shown as it stands.
void KVLCalibrationCenter::Targetold() { showTarget(calib::calibrationStep.load()); }

void KVLCalibrationCenter::showTarget(int step)
{
    hint_->update();
    // With four targets, steps 0 to 3 place a target and step 4 ends the run.
    if (step < calib::calibrationTargetCount.load()) {
        const calib::WindowPoint pixel = calib::calibrationWindowTables().with([&](calib::CalibrationWindowTables& t) {
            const auto& target = t.calibrationTargets[static_cast<std::size_t>(std::clamp(step, 0, calib::kMaxTargets - 1))];
            // Table targets are percentages of the window with y up: (50, 90) on 1000 x 800 gives
            // pixel (500, 720).
            t.targetPixel = {std::trunc(target.x / 100 * t.calibrationWindowFrame.width()),
                             std::trunc(target.y / 100 * t.calibrationWindowFrame.height())};
            return t.targetPixel;
        });
        placeTarget(pixel);
    } else {
        window_->close();
        platform::postNotification("kCalibrationCompleted", this);
        restoreUiMode();
    }
    platform::Services::get<platform::SystemSound>().playClick();
    window_->update();
}

void KVLCalibrationCenter::calibrationDidCancel(const platform::Notification& notification)
{
    if (!platform::isMainThread()) {
        // The windows may be touched only on the main thread, so a notification from another
        // thread is copied and handled again there, provided the centre still exists.
        std::weak_ptr<KVLCalibrationCenter> self = weak_from_this();
        platform::postToMainThread([self, notification] {
            if (auto c = self.lock())
                c->calibrationDidCancel(notification);
        });
        return;
    }
    window_->close();
    restoreUiMode();
    std::vector<CalibrationMapPoint> points;
    // The device's points replace those collected in the run that was broken off.
    for (const auto& p : link().calibrationPointsFromFlash())
        points.push_back({p.x, p.y});
    setCalibrationPoints(points);
    if (autoCalibration_) {
        link().putIRFilter();
        autoCalibration_ = false;
    }
}

void KVLCalibrationCenter::saveUiMode() { oldMode_ = window_->windowState(); }

void KVLCalibrationCenter::restoreUiMode()
{
    // Full screen was the window's; its old state comes back when it is shown again.
    window_->setWindowState(oldMode_);
}

void KVLCalibrationCenter::setCalibrationPoints(const std::vector<CalibrationMapPoint>& points)
{
    // setTotalPoints picks the grid but also overwrites the total, so the run's own count is put
    // back. If 25 targets were set and the device holds 9 points, the grid becomes 3 x 3 and the
    // total stays 25.
    const long total = totalPoints_;
    setTotalPoints(static_cast<long>(points.size()));
    totalPoints_ = total;
    {
        std::lock_guard lock(pointsMutex_);
        calibrationPoints_ = points;
    }
    // Must come after the points are stored, because createCalibrator reads them back from the
    // member.
    createCalibrator();
}

void KVLCalibrationCenter::createCalibrator()
{
    // Works on a copy, so the lock is not held while the maps are built. New calibrators are
    // appended; setCalibrationPoints empties the list beforehand through setTotalPoints.
    const std::vector<CalibrationMapPoint> points = calibrationPoints();
    // A grid needs every one of its points.
    if (points.empty() || rows_ < 2 || columns_ < 2 || static_cast<long>(points.size()) < rows_ * columns_)
        return;
    const double w = calibrationScreen_.width(), h = calibrationScreen_.height();
    const calib::WindowPoint t = calib::calibrationWindowTables().snapshot().targetPixel;
    const double stepX = std::trunc(w / double(columns_ - 1) - 2 * t.x);
    const double stepY = std::trunc(h / double(rows_ - 1) - 2 * t.y);
    // Points are expected row by row, in the order the grid counts them.
    const auto at = [&](long r, long c) { return points[static_cast<std::size_t>(r * columns_ + c)]; };
    for (long r = 0; r + 1 < rows_; ++r)
        for (long c = 0; c + 1 < columns_; ++c) {
            // The corners go round the cell, not row by row: the first cell of a 3 x 3 grid takes
            // points 0, 1, 4 and 3.
            const KVLQuadPoints quad{at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c)};
            const CalibrationRect rect{t.x + double(c) * stepX, t.y + double(r) * stepY, stepX, stepY};
            // A cell without a map is left out, so a position in calibrators_ need not match the
            // cell's number.
            if (auto calibrator = Calibrator::calibratorWithSourceQuadPoints(quad, rect))
                calibrators_.push_back(std::move(calibrator));
        }
}

CalibrationMapPoint KVLCalibrationCenter::mapPointFrom(CalibrationMapPoint point)
{
    // The first calibrator that contains the point decides. If it answers (-1, -1), its mark for
    // no result, the search stops and the fallback below is used.
    for (const auto& calibrator : calibrators_)
        if (calibrator->pointInside(point)) {
            const CalibrationMapPoint mapped = calibrator->mapPointFrom(point);
            if (!(mapped == CalibrationMapPoint{-1, -1}))
                return mapped;
            break;
        }
    const QRect frame = calib::calibrationWindowTables().snapshot().calibrationWindowFrame;
    // The fallback takes the smallest x and the smallest y over the calibrators, which may come
    // from different ones. It starts one pixel past the frame, so with no calibrators a 1000 x 800
    // window answers (1001, 801).
    CalibrationMapPoint result{frame.width() + 1.0, frame.height() + 1.0};
    for (const auto& calibrator : calibrators_) {
        const CalibrationMapPoint mapped = calibrator->mapPointFrom(point);
        result.x = std::min(result.x, mapped.x);
        result.y = std::min(result.y, mapped.y);
    }
    return result;
}

// ---- Accessors ---------------------------------------------------------------------------

void KVLCalibrationCenter::setBackgroundColor(const QColor& colour)
{
    if (colour.isValid())
        backgroundColor_ = colour;
}

QColor KVLCalibrationCenter::targetBackgroundColor() const { return target_->backgroundColor(); }
void KVLCalibrationCenter::setTargetBackgroundColor(const QColor& colour) { target_->setBackgroundColor(colour); }
unsigned KVLCalibrationCenter::targetBezelStyle() const { return target_->bezelStyle(); }
void KVLCalibrationCenter::setTargetBezelStyle(unsigned style) { target_->setBezelStyle(style); }

void KVLCalibrationCenter::setCalibrationScreen(const QRect& screen)
{
    if (!screen.isEmpty())
        calibrationScreen_ = screen;
}

void KVLCalibrationCenter::setCalibrationBeep(const std::string& sound)
{
    if (!sound.empty() && sound != calibrationBeep_)
        calibrationBeep_ = sound;
}

void KVLCalibrationCenter::setCalibrationRowsColumns(long rows, long columns)
{
    // Calibrators already built stay as they are, and the next setTotalPoints or
    // setCalibrationPoints replaces this grid with the one for its count.
    rows_ = rows;
    columns_ = columns;
}

QSize KVLCalibrationCenter::targetSize() const { return target_->size(); }
// placeTarget centres by the size it finds, so a new size affects the position from the next
// placement on.
void KVLCalibrationCenter::setTargetSize(const QSize& size) { target_->resize(size); }

void KVLCalibrationCenter::setCalibrationTarget(std::unique_ptr<KVLCalibrationTarget> target)
{
    if (!target)
        return;
    // Deleting a Qt child also removes it from its parent. Pointers handed out earlier by
    // calibrationTarget() are no longer valid after this.
    delete target_;
    target_ = target.release();
    // The window now owns the released button. Qt hides a widget when its parent changes, hence
    // the show() that follows.
    target_->setParent(window_.get());
    target_->show();
}

std::vector<CalibrationMapPoint> KVLCalibrationCenter::calibrationPoints() const
{
    // Answers a copy made under the lock, because the points thread may be appending at the same
    // time.
    std::lock_guard lock(pointsMutex_);
    return calibrationPoints_;
}

} // namespace tessivane
