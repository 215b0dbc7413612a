#pragma once
// Scripted capture devices for tests: named devices in the order they were added, each with
// a frame source (what a still sees), and the faults a camera shows: none there, a device
// that does not open, a failing still, a late still, removal.
//
//     platform::testing::SimulatedCaptureDevices cameras;
//     platform::Services::Override<platform::CaptureDevices> useCameras(cameras);
//     auto id = cameras.add({.name = "Tessivane Camera", .source = [](int w, int h) { ... }});
//
// A still comes at once, on the requesting thread (the real backend answers on its capture
// thread). With setStillDelay() it comes due that long after the request on the installed
// platform::Clock, and is delivered by deliverDueStills() or by the device's next request.
// An MJPEG device hands out the JPEG encoding of the source's frame with the frame itself, so
// the grey values a test expects are exact.
#include "platform/camera/CaptureDevice.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform::testing {

class SimulatedCaptureDevices final : public CaptureDevices {
public:
    // The frame a still of a device opened at width x height sees.
    using FrameSource = std::function<RgbFrame(int width, int height)>;
    struct Spec {
        std::string name;
        FrameSource source;   // none: a black frame of the open size
        CapturePixelFormat format = CapturePixelFormat::Mjpeg;
        // The sizes the device opens at; empty: any.
        std::vector<std::pair<int, int>> sizes;
        // The still as the kit cameras of hardware variants 3 and 5 send it: the source's
        // picture as two half-frames one above the other (stackHalfFrames).
        bool stackedHalfFrames = false;
    };

    SimulatedCaptureDevices();
    ~SimulatedCaptureDevices() override;

    std::vector<CaptureDeviceInfo> devices() override;
    std::unique_ptr<CaptureDevice> device(const std::string& id) override;

    // Adds a device at the end of the system order; answers its id.
    std::string add(Spec spec);
    // Takes the device away: its open devices answer their waiting stills Removed and call their
    // removal handlers, on the calling thread.
    void remove(const std::string& id);
    void setFrameSource(const std::string& id, FrameSource source);
    void failOpen(const std::string& id, bool fail = true);
    // The next count stills (-1: all) answer Failed.
    void failStills(const std::string& id, int count = -1);
    void setStillDelay(const std::string& id, std::chrono::microseconds delay);
    // Delivers every still that has come due, on the calling thread; answers how many.
    int deliverDueStills();

    int opens(const std::string& id) const;
    int closes(const std::string& id) const;
    int stillRequests(const std::string& id) const;
    int waitingStills(const std::string& id) const;
    bool isOpen(const std::string& id) const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

// A picture as two half-frames one above the other, the layout of the kit cameras of hardware
// variants 3 and 5: the picture's bands of eight rows give their first four rows to the upper
// half and their last four to the lower half, in order. Rows past the last whole band are kept
// where they are.
RgbFrame stackHalfFrames(const RgbFrame& picture);

// A frame of one colour.
RgbFrame solidFrame(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

} // namespace platform::testing
