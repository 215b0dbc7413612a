#pragma once
// The camera-assisted calibration's spot analysis: while the user touches each of the nine
// targets, the camera watches the touch spot inside that target's window, the progress shows
// on the target button, and the measurement becomes the region's brightness factor; after the
// last target the region gains go to the device.
//
// The measurements:
// - the still-based one (`RunUVCAnalysis`): a camera still, the gain-weighted spot value;
// - the one from the device's region-of-interest image (`RunROIAnalysis`): the raw spot value;
// - the threshold sweep (`ThreasOldAdj`), which steps the white-balance gain while the device
//   reports points;
// and around them the camera's preparation (`RegionAdjPreview`), the finish after target 8
// (`RunThread`) and the flow of the targets (`ManualUVCCalibrationIco`).
//
// The flow, one target after the other (state in UvcAnalysisState.h):
//   prepare: photo mode, camera open, a frame (or, after four re-opens, the cancel and
//            popup 301) -> the calibration window -> measuring target 0
//   measuring k: 1.068 s, a still, the spot; accepted spots show the stage on the target
//   touch on k:  pressed picture; the release records the point, the link's next point index
//                becomes the target, and its measurement starts once the last one ended
//   after k = 8: the finish writes the region gains (unless stopped)
// A profile reload sets `analysisStop`, which ends whatever runs at its next test.
//
// Pure functions (windows, spot values, the sweep's pass, the stage table) are static. The
// threads are members, each kind in its own slot, joined before the next of the kind starts
// and when the object goes; their bodies can run on the calling thread (tests). Frames are
// the capture's snapshots: a measurement owns the frame it reads. Window work goes through the
// host, which hands it to the main thread.
#include "setup/calibration/CameraCapture.h"
#include "setup/calibration/CameraState.h"
#include "setup/calibration/UvcAnalysisState.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessivane {

class EventGeneratorVQ3;

// What a measurement needs of the edition, the device and the camera, read at its start.
struct UvcInputs {
    CameraSettings camera;   // sensor size, camera mask, working gain table
    int productId = 0;
    int quantizerThreshold = 0;   // the device settings block's integer 6
    int awbValue = 0;             // the device settings block's integer 1
    int mountingMode = 3;
    int profileVariant = 0;       // 1 pen
    bool newerModel = true;
    std::array<camera::RoiWindow, 9> roiWindows{};
    std::array<camera::RegionCell, 9> regionCells{};
};

// The controller's part of the flow. Calls come from the analysis threads; whatever touches a
// window is handed to the main thread by the host.
class UvcHost {
public:
    virtual ~UvcHost() = default;
    virtual UvcInputs uvcInputs() = 0;
    // The camera: a still into the frame buffer, the buffer's snapshot, open on preview1View.
    virtual signed char takePicture() = 0;
    virtual std::shared_ptr<const platform::GreyFrame> frame() = 0;
    virtual bool openCamera() = 0;
    virtual void closeCamera() = 0;
    // The progress picture of a stage on the target button (`UVCIcoNumber`).
    virtual void showStage(int stage, int target) = 0;
    // A picture on the target button, styled as the stages are.
    virtual void showTargetImage(const char* name) = 0;
    // The region factor from a spot value (`BrightnessAdjustment`).
    virtual void brightness(int cell, int value) = 0;
    // The popup code cleared, and with `orderOut` the message window out.
    virtual void clearPopup(bool orderOut) = 0;
    virtual void showPopup(int code) = 0;
    // The camera-assisted calibration window (`ManuUVCcalibration` 0).
    virtual void startCalibrationWindow() = 0;
    // The region gains into the device (`MeWriteregiongain`).
    virtual void writeRegionGains() = 0;
    // Whether the device settings `entries` (register-cache entries) hold what the device
    // reported; those it has not are read again first, and taken into the inputs. False while
    // one stays unread: nothing is then written on its strength, and the user is told that
    // `what` was not sent.
    virtual bool deviceValuesRead(const std::vector<int>& entries, const std::string& what) = 0;
};

class UvcAnalysis {
public:
    // A window in image rows and columns: x0 <= x < x1, y0 <= y < y1.
    struct SpotWindow {
        double x0 = 0;
        double y0 = 0;
        double x1 = 0;
        double y1 = 0;
        bool operator==(const SpotWindow&) const = default;
    };
    // A gain-weighted measurement: the value (never 0), the smallest accepted best, and the
    // mean position of the hits when the best reached the threshold.
    struct SpotMeasure {
        int value = 1;
        int minValue = 1000;
        int hits = 0;
        std::optional<uvc::SpotPoint> centroid;
    };
    // A raw measurement: the brightest value (0 when none), the smallest best and its position.
    struct RawSpot {
        int best = 0;
        int minValue = 1000;
        std::optional<uvc::SpotPoint> position;
    };
    // The threshold sweep between passes.
    struct SweepState {
        int current = 0;       // c
        int lastWritten = 0;   // the value last sent
        bool armed = false;
        int misses = 0;
        int quiet = 0;
    };

    // The waits.
    static constexpr std::chrono::microseconds kSettle{1068000};        // 200 x 5.34 ms
    static constexpr std::chrono::microseconds kStillWait{48000};
    static constexpr std::chrono::microseconds kPass{5340};
    static constexpr std::chrono::microseconds kFinishPoll{4400};
    static constexpr std::chrono::microseconds kFinishPause{274100};
    static constexpr std::chrono::microseconds kCameraPause{48800};
    static constexpr std::chrono::microseconds kLinkRestart{500};
    static constexpr std::chrono::microseconds kTouchPause{134800};
    static constexpr int kSamples = 15;           // accepted values of a still-based measurement
    static constexpr int kEmptyPictures = 15;     // empty pictures before the camera is re-opened
    static constexpr int kCameraCloses = 5;       // the fifth close gives up
    static constexpr int kRoiReads = 5;
    static constexpr int kQuietPasses = 15;
    static constexpr int kSweepPasses = 1000;   // 5.34 s
    static constexpr int kDonePolls = 20;
    static constexpr int kRawPointTries = 200;
    static constexpr int kLastTarget = 8;

    // `link` null: the shared one.
    explicit UvcAnalysis(std::unique_ptr<UvcHost> host, EventGeneratorVQ3* link = nullptr);
    ~UvcAnalysis();
    UvcAnalysis(const UvcAnalysis&) = delete;
    UvcAnalysis& operator=(const UvcAnalysis&) = delete;

    // ---- Pure parts ---------------------------------------------------------------------
    // The picture of a progress stage (null: none).
    static const char* stageImage(int stage);
    // A target's window {x, y, width, height} (y up) as image rows: columns x to x + width,
    // rows sensor height - y to sensor height - (y + height).
    static SpotWindow imageWindow(const camera::RoiWindow& window, int sensorHeight);
    // The window cut to the image.
    static SpotWindow clipped(const SpotWindow& window, int width, int height);
    // The window of the region-of-interest read: 128 columns from the region cell's first x
    // (at least 0), 64 rows from the window's top row.
    static SpotWindow roiReadWindow(const camera::RoiWindow& window, const camera::RegionCell& cell, int sensorHeight);
    // The gain of a camera pixel's cell: 10 columns a cell below product id 1280, else 8;
    // 0 for a cell outside the table.
    static std::uint32_t pixelGain(const UvcInputs& in, int x, int y);
    // The gain-weighted spot value in the window (`UVC_ImageAnalysis`).
    static SpotMeasure imageSpot(const platform::GreyFrame& frame, const UvcInputs& in, const SpotWindow& window,
                                 int threshold, int target);
    // The brightest raw value in the window, 255 read as 0 (`ROI_ImageAnalysis`).
    static RawSpot rawSpot(const platform::GreyFrame& frame, const UvcInputs& in, const SpotWindow& window);
    // Whether the region-of-interest measurement reads nothing for the target.
    static bool roiSkipsTarget(int target, int mountingMode);
    // One pass of the sweep with k points seen: answers the value to write, when it differs
    // from the last one written.
    static std::optional<int> sweepPass(SweepState& state, int k, int awb);
    // The factor the sweep leaves: (last + 2) / (0.1125 a); 1 for target 5 and for a <= 0.
    static double sweepFactor(int lastValue, int awb, int target);

    // ---- The measurements, on threads of their own --------------------------------------
    void RunUVCAnalysis();
    void RunROIAnalysis();
    void ThreasOldAdj();
    void RunThread();
    void RegionAdjPreview();
    // The link's target-icon request while a camera-assisted calibration runs (points thread):
    // the picture for the pen's phase and, on the release, the next target's measurement.
    int ManualUVCCalibrationIco(int flag);

    // Their bodies, on the calling thread.
    void measureStill();
    void measureRoi();
    void sweepThreshold();
    void finish();
    void prepare();
    // The flow's step for the pen's phase: the pictures and, on the release, the measurement
    // of the target the link counts next (after target 8, the finish too).
    void nextTarget(int flag);

    // ---- Operations over the state -------------------------------------------------------
    // `UVC_ImageAnalysis` and `ROI_ImageAnalysis` on the frame buffer: the measurement's
    // results go into the state (minimum, centroid, position).
    int UVC_ImageAnalysis(const SpotWindow& window);
    int ROI_ImageAnalysis(const SpotWindow& window, const platform::GreyFrame& frame);
    uvc::SpotPoint TouchCalibrationPoint() const;
    // A new zero-filled background buffer, a picture, the buffer's first sensor-size bytes
    // zero-filled again.
    void AddBackground();
    std::uint8_t uvcfpsSwitch() const { return uvc::frameRateSwitch.load(); }

    // Waits for every thread.
    void join();
    // Ends every thread at its next test and waits for them; nothing starts afterwards (the
    // program's end, before the main thread's event loop goes).
    void stop();

private:
    struct Slot {
        std::thread thread;
    };
    void start(Slot& slot, void (UvcAnalysis::*body)());
    void start(Slot& slot, std::function<void()> body);
    EventGeneratorVQ3& link() const;
    bool stopped() const { return stopping_.load() || uvc::analysisStop.load() == 1; }
    // Switches the raw-point path on, a pass apart, until the link confirms (bounded).
    void rawPointsOn();
    // No frame after four re-opens: the window starts anew, the camera closes and the pattern
    // and touch-area windows go. Answers whether a frame came meanwhile; then the link's
    // calibration path is cancelled here, otherwise the caller's popup 301 cancels it (once).
    bool giveUp();
    // The link out of the calibration path and the cancel posted.
    void cancelCalibrationPath();

    std::unique_ptr<UvcHost> host_;
    EventGeneratorVQ3* link_;
    std::mutex mutex_;
    Slot still_, roi_, sweep_, finish_, prepare_, flow_;
    std::atomic<bool> stopping_{false};
};

} // namespace tessivane
