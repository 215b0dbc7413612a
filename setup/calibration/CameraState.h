#pragma once
// Program-wide state of the camera capture.
//
// Written by the capture's threads (the still completions, the continuous thread) and read by
// the calibration workers, the preview and the controller. Flags and counters are atomics;
// the frame buffer and the preview maps are immutable snapshots behind one mutex: a reader
// owns what it gets, and the capture never writes into a frame a reader holds.
#include "platform/camera/CameraFrames.h"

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

using GreyMap = std::vector<std::uint8_t>;

// The frame buffer (null before the first still).
std::shared_ptr<const platform::GreyFrame> imageBuffer();
void setImageBuffer(std::shared_ptr<const platform::GreyFrame> frame);
// The preview maps, one byte per sensor pixel, row-major (null when not made).
std::shared_ptr<const GreyMap> liveViewMap();
std::shared_ptr<const GreyMap> gainViewMap();
void setLiveViewMap(std::shared_ptr<const GreyMap> map);
void setGainViewMap(std::shared_ptr<const GreyMap> map);

// Back to the values at program start (tests).
void resetCameraState();

} // namespace tessivane::camera
