#pragma once
// Program-wide state of the camera capture.
//
// Written by the capture's threads (the still completions, the continuous thread) and read by
// the calibration workers, the preview and the controller. Flags and counters are atomics;
// the frame buffer and the preview maps are immutable snapshots behind one mutex: a reader
// owns what it gets, and the capture never writes into a frame a reader holds.
#include "setup/device/TouchAreaTypes.h"

#include "platform/camera/CameraFrames.h"

#include <array>
#include <chrono>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tessivane::camera {

// 0 idle; 1 a single pass of the capture thread or a close in progress; 2 continuous capture.
inline std::atomic<int> captureState{0};
inline std::atomic<int> cameraOpen{0};
inline std::atomic<int> previewTarget{0};
inline std::atomic<int> previewWindowMode{0};   // the preview window is up (continuous style)
inline std::atomic<int> stillDone{0};           // the continuous still of this pass was decoded
inline std::atomic<int> takeOK{0};              // the last single still was decoded
// Sum of every grey value decoded into the frame buffer since the camera was opened.
inline std::atomic<std::uint64_t> sumImagedata_{0};
inline std::atomic<int> liveViewActive{0};
inline std::atomic<int> gainOffsetOn{0};
// The photo exposure the preview sends on newer models.
inline std::atomic<int> previewPhotoExposure{1};

using GreyMap = std::vector<std::uint8_t>;

// The frame buffer (null before the first still).
std::shared_ptr<const platform::GreyFrame> imageBuffer();
void setImageBuffer(std::shared_ptr<const platform::GreyFrame> frame);
// The preview maps, one byte per sensor pixel, row-major (null when not made).
std::shared_ptr<const GreyMap> liveViewMap();
std::shared_ptr<const GreyMap> gainViewMap();
void setLiveViewMap(std::shared_ptr<const GreyMap> map);
void setGainViewMap(std::shared_ptr<const GreyMap> map);

// Frames published since program start: the capture counts each still it publishes, and
// the preview's threads wait for the next one instead of polling.
std::uint64_t frameSequence();
void notifyFrame();
// Waits until a frame after `seen` was published, at most `timeout` (real time); answers
// the sequence number then.
std::uint64_t waitForFrame(std::uint64_t seen, std::chrono::milliseconds timeout);

// ---- The camera-side touch mask (CameraMaskGeometry) ----------------------------------------
// Image coordinates, y upwards. A window is 128 wide and reaches 128 below its origin.
struct RoiWindow {
    double x = 0;
    double y = 0;
    double width = 128;
    double height = -128;
    bool operator==(const RoiWindow&) const = default;
};
// Corners top left, top right, bottom right, bottom left.
using RegionCell = std::array<calib::CameraPx, 4>;
// Windows and cells by position: 0 top left, 1 middle left, 2 bottom left, 3 bottom middle,
// 4 centre, 5 top middle, 6 top right, 7 middle right, 8 bottom right.
struct MaskGeometry {
    std::array<calib::CameraPx, 8> cameraMaskOutline{};   // O1..O8, clockwise from the top left
    std::array<RoiWindow, 9> roiWindows{};
    std::array<RegionCell, 9> regionCells{};
    std::array<calib::CameraPx, 15> curtainTestPoints{};
};
MaskGeometry maskGeometry();
void setMaskGeometry(const MaskGeometry& geometry);
// The brightness factor per region (1 until measured).
std::array<double, 9> regionFactors();
void setRegionFactor(int cell, double factor);
// The region cells of the mask geometry and their factors, taken together under the lock:
// what the older models' region-weighted gain table reads.
struct RegionTables {
    std::array<RegionCell, 9> cells{};
    std::array<double, 9> factors{};
};
RegionTables regionTables();
// Per curtain test point, a camera position (the standard scan) or the brightest and darkest
// value (the curtain test).
std::array<calib::CameraPx, 15> curtainTestResults();
void setCurtainTestResults(const std::array<calib::CameraPx, 15>& results);
inline std::atomic<int> standardScanCount{0};
inline constexpr float cameraMaskScale = 16.0f;
// The stop flags of the touch-area live image loop and of the mouse mask tool: a device
// removal and a window reset set both; opening the camera for the main view clears the first.
inline std::atomic<int> liveImageStop{0};
inline std::atomic<int> maskToolStop{0};

// Back to the values at program start (tests).
void resetCameraState();

} // namespace tessivane::camera
