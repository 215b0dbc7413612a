#pragma once
// Still and continuous capture from the system's video capture devices.
//
//     auto& devices = platform::Services::get<platform::CaptureDevices>();
//     for (const auto& info : devices.devices())          // system order
//         if (info.name starts with "...") {
//             auto camera = devices.device(info.id);
//             if (camera && camera->open(640, 480))
//                 camera->requestStill([](const platform::StillResult& r) { ... });
//         }
//
// A device is opened at exactly the size asked for, or not at all. One thread of the device
// owns the stream; still requests and the continuous handler are served from it, and their
// handlers run on it. A still is the first frame whose timestamp is after its request, so a
// frame exposed before the request is never handed out.
#include "platform/camera/CameraFrames.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class CapturePixelFormat { None, Mjpeg, Yuyv };

struct CaptureStill {
    // The frame's bytes as the device sent them when the stream is MJPEG; empty otherwise.
    std::vector<std::uint8_t> jpeg;
    // The frame, decoded.
    RgbFrame frame;
    // When the frame was taken, on the monotonic clock of the requests.
    std::chrono::microseconds timestamp{0};
};

enum class CaptureStatus {
    Ok,
    NotOpen,   // requested while the device was not open
    Failed,    // the device failed or the frame could not be read
    Closed,    // the device was closed before a frame came
    Removed,   // the device went away
};

struct StillResult {
    CaptureStatus status = CaptureStatus::Failed;
    std::shared_ptr<const CaptureStill> still;   // set when status is Ok
    std::string error;
};

class CaptureDevice {
public:
    using StillHandler = std::function<void(const StillResult&)>;

    virtual ~CaptureDevice() = default;

    virtual const std::string& name() const = 0;
    // Starts the stream at exactly width x height, MJPEG first, then YUYV. A device that answers
    // another size does not open. Opening an open device closes it first. false with
    // lastError() set on failure.
    virtual bool open(int width, int height) = 0;
    virtual bool isOpen() const = 0;
    virtual CapturePixelFormat pixelFormat() const = 0;
    // Stops the stream; requests still waiting are answered Closed. Closing a device that is
    // not open does nothing.
    virtual void close() = 0;
    // One still. The handler runs once: with the still, or with the reason there is none (at
    // once, on the calling thread, when the device is not open).
    virtual void requestStill(StillHandler handler) = 0;
    // Every frame the stream delivers, until an empty handler is set.
    virtual void setContinuousHandler(StillHandler handler) = 0;
    // Called once when the device goes away while open, after the waiting requests were
    // answered Removed; the device is closed by then.
    virtual void setRemovalHandler(std::function<void()> handler) = 0;
    virtual std::string lastError() const = 0;
};

struct CaptureDeviceInfo {
    std::string id;     // stable while the device is present (the node's path on Linux)
    std::string name;   // the name the device gives itself
};

class CaptureDevices {
public:
    virtual ~CaptureDevices() = default;

    static std::unique_ptr<CaptureDevices> makeDefault();

    // The capture devices present now, in system order.
    virtual std::vector<CaptureDeviceInfo> devices() = 0;
    // The device of an id from devices(), not yet open; null when it is gone.
    virtual std::unique_ptr<CaptureDevice> device(const std::string& id) = 0;
};

} // namespace platform
