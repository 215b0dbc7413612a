/*
 * Measures how strongly the camera sees the touch spot at a calibration target and hands the value
 * to the host as that region's brightness; a separate sweep derives a region factor from the AWB
 * gain instead. Control runs from prepare to measureStill for target 0, then a release brings
 * nextTarget, which measures the following target, and after the last one finish writes the region
 * gains. The threads share state in uvc:: and camera::, where analysisTarget names the region and
 * analysisDone tells that its measurement ended. analysisDone must be 0 before measureStill
 * starts, or it returns at once.
 */
#include "setup/calibration/UvcAnalysis.h"

#include "setup/calibration/GainTableFiles.h"
#include "setup/calibration/GainTableState.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Sleeper.h"

#include <algorithm>
#include <cmath>

namespace tessivane {

namespace {

constexpr int kPhotoModeWrite = 0xF1;
constexpr int kShutterWrite = 0xE1;
constexpr int kAwbWrite = 0x31;
constexpr int kAwbEntry = 1;   // the AWB gain's register-cache entry
// This target gets a single sweep pass and keeps a factor of 1.
constexpr int kSweepTarget = 5;

// Casting a double outside int's range is undefined, so NaN and infinity become 0 and the rest is
// held to 1e9 either way: 12.9 gives 12, -12.9 gives -12.
int truncated(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(v), -1e9, 1e9));
}

bool validTarget(int target) { return target >= 0 && target <= UvcAnalysis::kLastTarget; }

} // namespace

UvcAnalysis::UvcAnalysis(std::unique_ptr<UvcHost> host, EventGeneratorVQ3* link) : host_(std::move(host)), link_(link) {}

// The thread bodies use this object, so they must end before its members go; destroying a joinable
// std::thread would also terminate the program.
UvcAnalysis::~UvcAnalysis() { stop(); }

void UvcAnalysis::stop()
{
    // The flag goes up before the join: a start that already holds the mutex leaves its thread in
    // the slot for join to find, and a later one returns without a thread. Nothing lowers the flag
    // again.
    stopping_ = true;
    join();
}

EventGeneratorVQ3& UvcAnalysis::link() const { return link_ ? *link_ : EventGeneratorVQ3::sharedEventGeneratorVQ3(); }

// A new thread of a kind takes over the previous one and joins it first, so the caller (the
// points thread among them) never waits.
void UvcAnalysis::start(Slot& slot, void (UvcAnalysis::*body)())
{
    start(slot, [this, body] { (this->*body)(); });
}

void UvcAnalysis::start(Slot& slot, std::function<void()> body)
{
    // The stop test and the slot's change share one lock, so no thread can slip into a slot that
    // join has already emptied.
    std::lock_guard lock(mutex_);
    if (stopping_.load())
        return;
    std::thread previous;
    previous.swap(slot.thread);
    // The new thread owns the previous one, which makes the lambda move-only: it can go to
    // std::thread but not into a std::function. It is mutable because join changes the captured
    // thread.
    slot.thread = std::thread([this, body, previous = std::move(previous)]() mutable {
        if (previous.joinable())
            previous.join();
        // Tested again because the wait for the previous thread may have lasted until the stop.
        if (!stopping_.load())
            body();
    });
}

void UvcAnalysis::join()
{
    // The order matters: flow_ and prepare_ start threads in still_ and finish_, so they are
    // joined first and whatever they started is still picked up.
    for (Slot* slot : {&flow_, &prepare_, &still_, &roi_, &sweep_, &finish_}) {
        std::thread t;
        {
            // The lock covers only the swap. A body that starts another thread needs the same
            // mutex, so joining under it would deadlock.
            std::lock_guard lock(mutex_);
            t.swap(slot->thread);
        }
        if (t.joinable())
            t.join();
    }
}

// ---- Pure parts -------------------------------------------------------------------------------

const char* UvcAnalysis::stageImage(int stage)
{
    static constexpr const char* kImages[] = {
        "ins-ico-calibrate-p",   "ins-ico-calibrate-1-1", "ins-ico-calibrate-1-2", "ins-ico-calibrate-1",
        "ins-ico-calibrate-2-1", "ins-ico-calibrate-2-2", "ins-ico-calibrate-2",   "ins-ico-calibrate-3-1",
        "ins-ico-calibrate-3-2", "ins-ico-calibrate-3",   "ins-ico-calibrate-4-1", "ins-ico-calibrate-4-2"};
    if (stage >= 0 && stage < static_cast<int>(std::size(kImages)))
        return kImages[stage];
    // Stages run to 15, the number of samples that ends a still measurement; the last four share
    // one picture.
    if (stage >= 12 && stage <= 15)
        return "ins-ico-calibrate-4";
    return nullptr;
}

UvcAnalysis::SpotWindow UvcAnalysis::imageWindow(const camera::RoiWindow& w, int sensorHeight)
{
    const double h = sensorHeight;
    // Flips y from upward to row order. With a sensor height of 480, y 300 and height 40, the
    // edges are 180 and 140, so the window covers rows 140 to 180; min and max also put a negative
    // width or height in order.
    const double top = h - w.y, bottom = h - (w.y + w.height);
    return {std::min(w.x, w.x + w.width), std::min(top, bottom), std::max(w.x, w.x + w.width), std::max(top, bottom)};
}

UvcAnalysis::SpotWindow UvcAnalysis::clipped(const SpotWindow& w, int width, int height)
{
    // A NaN or infinite edge becomes 0, and a negative limit counts as 0, since std::clamp needs
    // its bounds in order.
    const auto clamp = [](double v, int limit) { return std::isfinite(v) ? std::clamp(v, 0.0, double(std::max(limit, 0))) : 0.0; };
    SpotWindow c{clamp(w.x0, width), clamp(w.y0, height), clamp(w.x1, width), clamp(w.y1, height)};
    // Keeps the end from lying before the start, so a reversed window becomes empty.
    c.x1 = std::max(c.x1, c.x0);
    c.y1 = std::max(c.y1, c.y0);
    return c;
}

UvcAnalysis::SpotWindow UvcAnalysis::roiReadWindow(const camera::RoiWindow& w, const camera::RegionCell& cell, int sensorHeight)
{
    // The size is fixed at 128 by 64, and the region window's own width and height play no part.
    // Only the left edge is limited here; rawSpot cuts the rest to the frame.
    const double x = std::max(0.0, cell[0].x);
    const double top = sensorHeight - w.y;
    return {x, top, x + 128, top + 64};
}

std::uint32_t UvcAnalysis::pixelGain(const UvcInputs& in, int x, int y)
{
    const int cellWidth = in.productId < 1280 ? 10 : 8;
    // Tested before the division, which rounds toward zero: x = -3 would otherwise land in column
    // 0.
    if (x < 0 || y < 0)
        return 0;
    // Cells are 8 rows high. Pixel (25, 17) lies in row 2, and in column 2 with 10-pixel cells or
    // column 3 with 8-pixel cells.
    const int row = y / 8, column = x / cellWidth;
    if (row >= calib::kGainRows || column >= calib::kGainColumns)
        return 0;
    const auto cell = static_cast<std::size_t>(row * calib::kGainColumns + column);
    // The table may hold fewer cells than the full grid; a missing cell gives 0, which makes
    // imageSpot skip the pixel.
    return cell < in.camera.gainTable.size() ? in.camera.gainTable[cell] : 0;
}

UvcAnalysis::SpotMeasure UvcAnalysis::imageSpot(const platform::GreyFrame& frame, const UvcInputs& in,
                                                const SpotWindow& window, int threshold, int target)
{
    SpotMeasure m;
    // Windows clamped at the image's edge reach past it: only the image's own pixels are read.
    const SpotWindow w = clipped(window, frame.width, frame.height);
    int best = 0;
    double sx = 0, sy = 0;
    // A fractional edge takes in the row or column it cuts: 10.7 to 12.3 reads 10, 11 and 12. The
    // clipped window keeps the indices inside the frame.
    for (int y = truncated(w.y0); y < w.y1; ++y)
        for (int x = truncated(w.x0); x < w.x1; ++x) {
            const int v = CameraCapture::maskValue(frame, in.camera, x, y, static_cast<std::uint64_t>(frame.width));
            if (v == 0)
                continue;
            const std::uint32_t g = pixelGain(in, x, y);
            if (g == 0)
                continue;
            // A gain of 32 leaves the value as it is; a gain of 48 turns 100 into 150.
            const double weighted = double(g) * v / 32;
            // Only a pixel that reaches the best so far counts as a hit, so the centroid averages
            // the rising maxima in scan order, not all bright pixels. With threshold 100, the
            // values 110, 105, 120, 120 give three hits, a best of 120 and a minimum of 110. A
            // negative target accepts none.
            if (weighted >= best && weighted >= threshold && target >= 0) {
                best = truncated(weighted);
                sx += x;
                sy += y;
                ++m.hits;
                m.minValue = std::min(m.minValue, best);
            }
        }
    if (m.hits > 0 && best >= threshold)
        m.centroid = uvc::SpotPoint{sx / m.hits, sy / m.hits};
    // A measured frame without a spot gives 1, which keeps it apart from the 0 measureStill uses
    // when no picture came.
    m.value = best == 0 ? 1 : best;
    return m;
}

UvcAnalysis::RawSpot UvcAnalysis::rawSpot(const platform::GreyFrame& frame, const UvcInputs& in, const SpotWindow& window)
{
    RawSpot r;
    const SpotWindow w = clipped(window, frame.width, frame.height);
    for (int y = truncated(w.y0); y < w.y1; ++y)
        for (int x = truncated(w.x0); x < w.x1; ++x) {
            int v = CameraCapture::maskValue(frame, in.camera, x, y, static_cast<std::uint64_t>(frame.width));
            if (v == 255)
                v = 0;
            // Among equal maxima the last in scan order gives the position. The values 40, 90,
            // 255, 90 give best 90 at the second 90 and a minimum of 40.
            if (v > 0 && v >= r.best) {
                r.best = v;
                r.position = uvc::SpotPoint{double(x), double(y)};
                r.minValue = std::min(r.minValue, v);
            }
        }
    return r;
}

bool UvcAnalysis::roiSkipsTarget(int target, int mountingMode)
{
    return target == 4 || target == 5 || (target == 3 && mountingMode != 3);
}

// With awb 100 the sweep starts at 132. A first pass with one point arms it and writes 131, the
// next two step to 127 and 122, and six passes without points raise it to 125 and disarm it.
std::optional<int> UvcAnalysis::sweepPass(SweepState& s, int k, int awb)
{
    if (!s.armed && k > 0) {
        s.armed = true;
        s.quiet = 0;
    } else if (s.armed) {
        if (k == 1) {
            // One point while armed lowers the gain by 5. Other counts are misses, and a one-point
            // pass in between does not reset them; the sixth raises the gain by 3.
            s.current -= 5;
        } else if (++s.misses >= 6) {
            s.current += 3;
            s.misses = 0;
            s.armed = false;
        }
    }
    // Two or more points write 5 less for this pass, while the stored current value stays.
    int value = k >= 2 ? s.current - 5 : s.current;
    // A value outside 6 to awb + 31 goes to the upper end, also when it fell too low; s.current
    // itself is not limited.
    if (value < 6 || value > awb + 31)
        value = awb + 31;
    // Passes without points count as quiet only once the gain is at least 6 below the starting awb
    // + 32.
    if (k == 0 && s.current < awb + 27)
        ++s.quiet;
    if (k >= 2) {
        // Several points take back one quiet pass and disarm, so the next point arms again without
        // a step.
        --s.quiet;
        s.armed = false;
    }
    if (value == s.lastWritten)
        return std::nullopt;
    s.lastWritten = value;
    return value;
}

double UvcAnalysis::sweepFactor(int lastValue, int awb, int target)
{
    // Without a white-balance value there is nothing to scale by: the region keeps its gain.
    if (target == kSweepTarget || awb <= 0)
        return 1.0;
    // With awb 80 and a last value of 88 this is 90 / 9 = 10.
    return (lastValue + 2) / (awb * 0.1125);
}

// ---- Operations over the state ----------------------------------------------------------------

int UvcAnalysis::UVC_ImageAnalysis(const SpotWindow& window)
{
    // Reset before the frame test, so a missing frame does not leave the previous measurement's
    // minimum behind.
    uvc::analysisMinValue = 1000;
    const auto frame = host_->frame();
    if (!frame)
        return 1;
    const UvcInputs in = host_->uvcInputs();
    const int target = uvc::analysisTarget.load();
    const SpotMeasure m = imageSpot(*frame, in, window, uvc::spotThreshold.load(), target);
    uvc::analysisMinValue = m.minValue;
    // Without a centroid the table keeps the target's earlier entry.
    if (m.centroid && validTarget(target))
        uvc::spotTables().with([&](uvc::SpotTables& t) { t.spotCentroids[static_cast<std::size_t>(target)] = *m.centroid; });
    // The frame is this measurement's own copy: dropping it leaves the capture's buffer alone.
    return m.value;
}

int UvcAnalysis::ROI_ImageAnalysis(const SpotWindow& window, const platform::GreyFrame& frame)
{
    uvc::analysisMinValue = 1000;
    const RawSpot r = rawSpot(frame, host_->uvcInputs(), window);
    uvc::analysisMinValue = r.minValue;
    const int target = uvc::analysisTarget.load();
    if (r.position && validTarget(target))
        uvc::spotTables().with([&](uvc::SpotTables& t) { t.spotPositions[static_cast<std::size_t>(target)] = *r.position; });
    return r.best;
}

uvc::SpotPoint UvcAnalysis::TouchCalibrationPoint() const
{
    const int target = uvc::analysisTarget.load();
    if (!validTarget(target))
        return {};
    // The position comes from whichever measurement wrote last: the mean centroid of measureStill
    // or the brightest pixel of ROI_ImageAnalysis.
    return uvc::spotSnapshot().spotPositions[static_cast<std::size_t>(target)];
}

void UvcAnalysis::AddBackground()
{
    const UvcInputs in = host_->uvcInputs();
    const std::size_t pixels = static_cast<std::size_t>(std::max(in.camera.sensorWidth, 0)) *
                               static_cast<std::size_t>(std::max(in.camera.sensorHeight, 0));
    uvc::spotTables().with([&](uvc::SpotTables& t) { t.backgroundBuffer.assign(pixels * 8, 0); });
    link().TostarttakePicture(1);
    uvc::spotTables().with([&](uvc::SpotTables& t) {
        // The length is taken again from the buffer as it is after the picture, so the fill stays
        // inside it whatever its size is by then.
        std::fill_n(t.backgroundBuffer.begin(), std::min(pixels, t.backgroundBuffer.size()), std::uint8_t{0});
    });
}

// ---- Threads ----------------------------------------------------------------------------------

void UvcAnalysis::RunUVCAnalysis() { start(still_, &UvcAnalysis::measureStill); }
void UvcAnalysis::RunROIAnalysis() { start(roi_, &UvcAnalysis::measureRoi); }
void UvcAnalysis::ThreasOldAdj() { start(sweep_, &UvcAnalysis::sweepThreshold); }
void UvcAnalysis::RunThread() { start(finish_, &UvcAnalysis::finish); }
void UvcAnalysis::RegionAdjPreview() { start(prepare_, &UvcAnalysis::prepare); }

void UvcAnalysis::rawPointsOn()
{
    // Gives up silently after 200 tries, about 1.07 s; callers go on either way.
    for (int n = 0; n < kRawPointTries && !stopping_.load(); ++n) {
        if (link().Switch0x32or0x01ToONoff(1) == 1)
            return;
        platform::sleepFor(kPass);
    }
}

void UvcAnalysis::measureStill()
{
    const int target = uvc::uvcTarget.load();
    uvc::analysisTarget = target;
    const UvcInputs in = host_->uvcInputs();
    // Published before the early return, because measureRoi compares against this stored threshold
    // and does not set one itself.
    uvc::spotThreshold = in.quantizerThreshold;
    if (!validTarget(target) || uvc::analysisDone.load() != 0 || stopped())
        return;
    // This wait is not interruptible, so a stop or join can take the full 1.068 s here.
    platform::sleepFor(kSettle);

    const SpotWindow window = imageWindow(in.roiWindows[static_cast<std::size_t>(target)], in.camera.sensorHeight);
    int accepted = 0, best = 0;
    long long sum = 0;
    uvc::SpotPoint positionSum;
    do {
        host_->clearPopup(false);
        if (uvc::frameRateSwitch.load() == 0)
            host_->takePicture();
        platform::sleepFor(kStillWait);
        int value = 0;
        // A nonzero sum marks a picture that has arrived. Clearing it after use keeps the next
        // pass from measuring the same picture again; without one the value stays 0.
        if (camera::sumImagedata_.load() != 0) {
            value = UVC_ImageAnalysis(window);
            camera::sumImagedata_ = 0;
        }
        if (value >= uvc::spotThreshold.load()) {
            ++accepted;
            best = std::max(best, value);
            sum += best;
            host_->showStage(accepted, target);
            const uvc::SpotPoint c = uvc::spotSnapshot().spotCentroids[static_cast<std::size_t>(target)];
            positionSum.x += c.x;
            positionSum.y += c.y;
        }
    } while (link().read_TouchCalibratiln() != 0 && accepted < kSamples && uvc::analysisDone.load() == 0 && !stopped());

    uvc::analysisDone = 1;
    if (!stopped()) {
        // The link reports no sampling, so a measurement makes one pass: the sums are the mean
        // of the values accepted (a target without one keeps sums of 0).
        const int n = std::max(accepted, 1);
        uvc::spotTables().with([&](uvc::SpotTables& t) {
            t.spotPositions[static_cast<std::size_t>(target)] = {positionSum.x / n, positionSum.y / n};
        });
        host_->brightness(target, static_cast<int>(sum / n));
    }
    if (link().read_TouchCalibratiln() != 0)
        link().ManualCalibrationIcoID();
    if (target == kLastTarget && in.profileVariant != 1 && !stopped())
        link().SetmouseTest(0);
}

void UvcAnalysis::measureRoi()
{
    uvc::analysisDone = 0;
    const int target = uvc::analysisTarget.load();
    if (!validTarget(target) || stopped())
        return;
    rawPointsOn();
    const UvcInputs in = host_->uvcInputs();
    const SpotWindow window = roiReadWindow(in.roiWindows[static_cast<std::size_t>(target)],
                                            in.regionCells[static_cast<std::size_t>(target)], in.camera.sensorHeight);
    int best = 0;
    // Five reads: a camera that never shows the spot does not keep the analysis going.
    if (!roiSkipsTarget(target, in.mountingMode)) {
        for (int read = 0; read < kRoiReads && !stopped(); ++read) {
            // The link's target numbers are one above the index used here.
            std::vector<std::uint8_t> image = link().ReadROIprview(target + 1, window.x0, window.y0, window.x1, window.y1);
            platform::GreyFrame frame;
            frame.width = in.camera.sensorWidth;
            frame.height = in.camera.sensorHeight;
            frame.pixels = std::move(image);
            platform::sleepFor(kPass);
            const int value = ROI_ImageAnalysis(window, frame);
            // Strictly above the threshold, unlike measureStill, which also accepts an equal
            // value. If no read passes, the host gets a brightness of 0.
            if (value > uvc::spotThreshold.load())
                best = std::max(best, value);
        }
    }
    // The region-of-interest mode goes off for every target, also one that read no image.
    link().ROIprview(0, 0, 0, 0);
    if (!stopped())
        host_->brightness(target, best);
    uvc::analysisDone = 1;
}

void UvcAnalysis::sweepThreshold()
{
    uvc::analysisDone = 0;
    const int target = uvc::analysisTarget.load();
    // Only the upper end is tested here; a negative target still sweeps, but the test before
    // setRegionFactor keeps it from storing a factor.
    if (stopped() || target > kLastTarget) {
        uvc::analysisDone = 1;
        return;
    }
    // The sweep starts from the device's AWB gain and writes it back at its end: a gain the
    // device has not reported is read again, and while it stays unread nothing is written.
    if (!host_->deviceValuesRead({kAwbEntry}, "The threshold sweep's AWB gains")) {
        uvc::analysisDone = 1;
        return;
    }
    const int a = host_->uvcInputs().awbValue;
    auto& l = link();
    rawPointsOn();
    platform::sleepFor(kPass);
    SweepState s;
    s.current = a + 32;
    // Matches the gain sent on the next line, so sweepPass can tell a change from a repeat and
    // spares the link a redundant write.
    s.lastWritten = a + 32;
    l.AWBGain(kAwbWrite, a + 32);
    // Without points the quiet count never rises: the sweep ends after its last pass.
    for (int pass = 0; pass < kSweepPasses; ++pass) {
        platform::sleepFor(kPass);
        const int k = l.Switch0x32or0x01();
        if (const auto value = sweepPass(s, k, a))
            l.AWBGain(kAwbWrite, *value);
        // Tested after the pass, so target 5 also gets one pass.
        if (stopped() || s.quiet >= kQuietPasses || target == kSweepTarget)
            break;
    }
    if (!stopped()) {
        if (validTarget(target))
            camera::setRegionFactor(target, sweepFactor(s.lastWritten, a, target));
        l.AWBGain(kAwbWrite, a);
    }
    uvc::analysisDone = 1;
}

void UvcAnalysis::finish()
{
    // Waits without a time limit: only a finished measurement, a stop or a profile reload ends it,
    // so the caller must clear analysisDone before the measurement it wants to wait for.
    while (!stopping_.load() && uvc::analysisStop.load() != 1 && uvc::analysisDone.load() == 0)
        platform::sleepFor(kFinishPoll);
    // Read after the wait, because the measurement thread sets analysisTarget only once it runs.
    if (uvc::analysisTarget.load() != kLastTarget || host_->uvcInputs().profileVariant == 1 || stopped())
        return;
    calib::regionGainSource = 1;
    host_->writeRegionGains();
    uvc::analysisTarget = 0;
    platform::sleepFor(kFinishPause);
    link().SetmouseTest(0);
    uvc::analysisTarget = 0;
    uvc::uvcTarget = 0;
}

void UvcAnalysis::prepare()
{
    if (uvc::analysisStop.load() == 1)
        return;
    auto& l = link();
    const bool newer = host_->uvcInputs().newerModel;
    if (newer) {
        l.UpdatePhotoMode(kPhotoModeWrite, 1, 2, 2);
    } else {
        l.UpdatePhotoMode(kPhotoModeWrite, 1, 1, 21);
        l.ShutterControl(kShutterWrite, 1);
    }
    host_->openCamera();
    camera::sumImagedata_ = 0;

    int empty = 0, closes = 0;
    // One round is 15 empty pictures with two 48.8 ms pauses each, about 1.46 s. Four rounds end
    // in a re-open and the fifth gives up, so 75 empty pictures end the attempt. A picture that
    // arrives takes the continue and fails the loop's test.
    while (camera::sumImagedata_.load() == 0 && !stopped()) {
        platform::sleepFor(kCameraPause);
        host_->takePicture();
        platform::sleepFor(kCameraPause);
        if (camera::sumImagedata_.load() != 0 || ++empty < kEmptyPictures)
            continue;
        if (++closes >= kCameraCloses) {
            if (!giveUp()) {
                host_->showPopup(301);
                return;
            }
            break;
        }
        host_->closeCamera();
        platform::sleepFor(kCameraPause);
        host_->openCamera();
        platform::sleepFor(kCameraPause);
        empty = 0;
    }
    // A cancel ends the run here: the camera opened for it is closed again.
    const auto cancelled = [this] {
        if (!stopped())
            return false;
        if (uvc::cameraAssistedRun.load() == 0)
            host_->closeCamera();
        return true;
    };
    if (cancelled())
        return;

    l.UpdatePhotoMode(kPhotoModeWrite, 0, 1, 21);
    // The shutter is set back only for the models on which it was switched above.
    if (!newer)
        l.ShutterControl(kShutterWrite, 0);
    host_->clearPopup(true);
    platform::sleepFor(kPass);
    const int target = uvc::uvcTarget.load();
    if (cancelled())
        return;
    if (target == 0)
        host_->startCalibrationWindow();
    platform::sleepFor(kPass);
    uvc::analysisTarget = target;
    // Every target but 0 is measured by the calibration's own flow: the analysis skips it.
    uvc::analysisDone = target;
    RunUVCAnalysis();
}

// No frame after four re-opens: the calibration ends as a cancel would end it. Popup 301, which
// follows unless a frame came meanwhile, cancels the camera and the calibration path itself, so
// that path is cancelled here only when no popup follows.
bool UvcAnalysis::giveUp()
{
    auto& l = link();
    host_->startCalibrationWindow();
    host_->clearPopup(true);
    host_->closeCamera();
    l.Touchwindowrelease();
    l.TouchAdjwindowrelease();
    uvc::cameraAssistedRun = 0;
    platform::log::warning("Camera-assisted calibration: the camera delivers no picture; the calibration is cancelled.");
    const bool frameCame = camera::sumImagedata_.load() != 0;
    if (frameCame)
        cancelCalibrationPath();
    return frameCame;
}

void UvcAnalysis::cancelCalibrationPath()
{
    auto& l = link();
    l.UpdatePhotoMode(kPhotoModeWrite, 0, 0, 1);
    l.startHIDMode();
    platform::sleepFor(kLinkRestart);
    l.setDelegate(nullptr);
    l.closeTouchPriview(0);
    l.ImageMask(1, 1, 0, nullptr);
    l.SetmouseTest(0);
    // Posted last, so observers hear of the cancel after the link has been taken out of the
    // calibration path.
    platform::postNotification("kCalibrationDidCanceled", this);
}

int UvcAnalysis::ManualUVCCalibrationIco(int flag)
{
    if (flag == 0) {
        // Stored on the caller's thread before the flow thread starts, so that thread and the
        // return value see the new target. A nonzero flag keeps the current one.
        uvc::uvcTarget = link::points.calibrationPointIndex.load();
        if (uvc::uvcTarget.load() > kLastTarget)
            uvc::cameraAssistedRun = 0;
    }
    start(flow_, [this, flag] { nextTarget(flag); });
    return uvc::uvcTarget.load();
}

void UvcAnalysis::nextTarget(int flag)
{
    host_->showTargetImage(flag ? "on1pop" : "ins-ico-calibrate-p");
    const int target = uvc::uvcTarget.load();
    // Target 9, one past the last, still passes this test and waits below for the last measurement
    // before the flow ends.
    if (host_->uvcInputs().profileVariant <= 1 || target >= 10)
        return;
    if (flag != 0) {
        // Then the pressed picture, as the link's request for the target's icon shows it.
        platform::sleepFor(kTouchPause);
        host_->showTargetImage("ins-ico-calibrate-4");
        return;
    }
    bool seen = false;
    // Waits at most 20 passes, about 107 ms. If the flag stays 0 the touch pause is skipped and
    // the join below does the waiting.
    for (int n = 0; n < kDonePolls && !(seen = uvc::analysisDone.load() != 0); ++n)
        platform::sleepFor(kPass);
    if (seen)
        platform::sleepFor(kTouchPause);
    // Past the last target nothing is measured; the finish still sees the last one done.
    if (!validTarget(target) || stopping_.load())
        return;
    // The previous measurement ends within its pass; the next starts from a clear flag.
    {
        // start would join the previous measurement too, but only after analysisDone has been
        // cleared here. Its late write of 1 would then make the new measurement return at once.
        std::thread previous;
        {
            std::lock_guard lock(mutex_);
            previous.swap(still_.thread);
        }
        if (previous.joinable())
            previous.join();
    }
    // Cleared before both threads start: finish would otherwise take the old flag for the end of
    // target 8's measurement.
    uvc::analysisDone = 0;
    RunUVCAnalysis();
    if (target == kLastTarget)
        RunThread();
}

} // namespace tessivane
