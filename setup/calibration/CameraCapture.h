#pragma once
// The camera capture and its frame buffer: the controller owns one and forwards its camera
// operations to it.
//
// One capture device is open at a time (a video node has one streaming consumer); single
// stills and the continuous thread are both requests to it. Frames are decoded into grey
// (R + G + B) / 3 and published as snapshots (CameraState.h), so a reader owns the frame it
// holds. Waits go through platform::Sleeper.
#include "setup/calibration/CameraFrameFeed.h"
#include "setup/calibration/CameraState.h"
#include "setup/device/TouchAreaTypes.h"

#include "platform/camera/CaptureDevice.h"

#include <QImage>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tessivane {

// What the capture needs of the edition and the device, read at each use.
struct CameraSettings {
    std::vector<std::string> cameraNames;   // "CameraName", in order
    int sensorWidth = 0;
    int sensorHeight = 0;
    int hardwareVariant = 0;
    bool newerModel = true;
    // The mask holds four corners, M1..M4 clockwise from the top left, M5..M8 unused (older
    // models and hardware variants 3 to 5).
    bool fourCornerMask = false;
    std::array<calib::CameraPx, 8> cameraMask{};   // M1..M8, clockwise from the top left
    int quantizerThreshold = 0;                    // the device settings block's integer 6
    std::vector<std::uint32_t> gainTable;          // 64 rows x 128 columns; empty: no gains
};

enum class PreviewView { CustomView, preview1View, preview2View };
enum class PreviewGravity { ResizeAspectFill, Resize, Aspect };
struct PreviewChoice {
    PreviewView view = PreviewView::CustomView;
    PreviewGravity gravity = PreviewGravity::ResizeAspectFill;
    bool operator==(const PreviewChoice&) const = default;
};

class CameraCapture {
public:
    // The controller's part: windows and panels (each may be empty).
    struct Hooks {
        // The camera was opened by applicationDidFinishLaunching: outside the preview window.
        std::function<void(int target)> opened;
        // The camera's picture goes to this view.
        std::function<void(PreviewChoice)> previewAttached;
        // The camera was closed; hideWindows when the open had a non-zero target.
        std::function<void(bool hideWindows)> previewClosed;
        // A de-interleaved frame of variants 3 and 5 for the preview image (capture thread).
        std::function<void(std::shared_ptr<const platform::GreyFrame>)> frameShown;
    };

    // The waits, as the capture has always made them.
    static constexpr std::chrono::microseconds kStartWait{449500};
    static constexpr std::chrono::microseconds kContinuousPeriod{494400};
    static constexpr std::chrono::microseconds kStillPoll{10000};
    static constexpr int kStillPolls = 30;

    explicit CameraCapture(std::function<CameraSettings()> settings);
    ~CameraCapture();
    CameraCapture(const CameraCapture&) = delete;
    CameraCapture& operator=(const CameraCapture&) = delete;

    void setHooks(Hooks hooks);

    // The first device whose name begins with an entry, entries in order, devices in system
    // order within each; empty entries are skipped (they would match any camera).
    std::optional<platform::CaptureDeviceInfo> ZANCameraName() const;
    static PreviewChoice previewChoice(int target, int hardwareVariant);
    bool setupAVCapture(int target);
    bool applicationDidFinishLaunching(int target);
    void startapplicationDidFinishLaunching() { applicationDidFinishLaunching(0); }
    // The continuous capture for a live image (the touch-area window's): runs until
    // `captureState` leaves 2 or the camera closes.
    void startLiveImage();
    signed char starttakePicture();
    signed char takeExe();
    void avTakeImage();
    // The continuous thread's body.
    void TakeImage();
    // A snapshot the caller owns; sets takeOK.
    std::shared_ptr<const platform::GreyFrame> GetimageBuffer();
    std::uint32_t sumImagedata() const { return static_cast<std::uint32_t>(camera::sumImagedata_.load()); }
    signed char takeGood() const { return static_cast<signed char>(camera::takeOK.load()); }
    int maskToRegtion(std::uint64_t x, std::uint64_t y, std::uint64_t rowWidth) const;
    static QImage videoimage(const platform::GreyFrame& frame);
    void closePreview();
    void PreviewClose() { closePreview(); }
    // Stops the session without the close's window and state work (a failed debug picture).
    void dropDevice() { closeDevice(); }
    std::vector<platform::CaptureDeviceInfo> refreshDevices();

    // Variants 3 and 5 send two half-frames one above the other: the still row that goes to a
    // destination row of a frame of the given height.
    static int interleavedSourceRow(int destinationRow, int height);
    // The camera mask's inside test on a frame (0 outside).
    static int maskValue(const platform::GreyFrame& frame, const CameraSettings& s, std::int64_t x, std::int64_t y,
                         std::uint64_t rowWidth);
    // The preview maps of a single still while the preview wants them: per pixel the
    // gain-weighted value inside the mask (low eight bits) and the same limited to 255, plus
    // the cell's gain with the gain switch on.
    static void fillPreviewMaps(const platform::GreyFrame& frame, const CameraSettings& s, bool gainOffset,
                                camera::GreyMap& gainView, camera::GreyMap& liveView);
    // A continuous still of variants other than 3 and 5: the mask's bounding box decoded to
    // grey into the working frame (of the still's size), and with a live map, the map set
    // there by liveValue.
    static void decodeMaskBox(const platform::RgbFrame& rgb, const CameraSettings& s, platform::GreyFrame& working,
                              camera::GreyMap* liveView);
    // The live map's value of a decoded pixel: 255 where the inside test gives at least the
    // quantizer threshold, else 0.
    static std::uint8_t liveValue(const platform::GreyFrame& working, const CameraSettings& s, int column, int row);
    // The gain of a pixel's cell (0 for a cell beyond the table).
    static std::uint32_t gainAt(const CameraSettings& s, int row, int column);

    // Every still the capture publishes, as an image for the preview views (queued to them).
    CameraFrameFeed& frameFeed() { return feed_; }

    // Whether the continuous thread runs (tests).
    bool continuousRunning() const;

private:
    bool variantThreeOrFive(const CameraSettings& s) const;
    void startContinuous();
    void onSingleStill(const platform::StillResult& result);
    void onContinuousStill(const platform::StillResult& result);
    void closeDevice();
    // A decoded still is the frame buffer now: the waiting threads and the views hear of it.
    void publish(const std::shared_ptr<const platform::GreyFrame>& frame);
    std::shared_ptr<platform::CaptureDevice> currentDevice() const;
    // A still of another size than the sensor's is refused (logged once).
    bool sizeFits(const platform::RgbFrame& frame, const CameraSettings& s);

    std::function<CameraSettings()> settings_;
    Hooks hooks_;
    CameraFrameFeed feed_;

    mutable std::mutex deviceMutex_;
    std::shared_ptr<platform::CaptureDevice> device_;
    std::optional<platform::CaptureDeviceInfo> selectedVideoDevice_;

    // The frame the decoders write, published as a copy after each still.
    std::mutex frameMutex_;
    platform::GreyFrame working_;
    std::vector<std::uint8_t> liveView_;

    // A close and the continuous thread's reopen exclude each other.
    std::mutex reopenMutex_;
    mutable std::mutex threadMutex_;
    std::thread continuous_;
    bool continuousRunning_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> warnedSize_{false};
    std::atomic<bool> warnedWrite_{false};
};

} // namespace tessivane
