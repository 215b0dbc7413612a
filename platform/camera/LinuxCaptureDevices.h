#pragma once
// The system's capture devices: the video4linux nodes libudev knows, in the order of their
// minor numbers, that can capture video (VIDIOC_QUERYCAP's device caps; a camera's metadata
// node has none). A device's name is its card name.
#include "platform/camera/CaptureDevice.h"

namespace platform {

class LinuxCaptureDevices final : public CaptureDevices {
public:
    std::vector<CaptureDeviceInfo> devices() override;
    std::unique_ptr<CaptureDevice> device(const std::string& id) override;

    // The card name of a node that can capture video; empty when it cannot or is not readable.
    static std::string captureCardName(const std::string& path);
    // The node's capture formats as "FOURCC description" (developer tools).
    static std::vector<std::string> captureFormats(const std::string& path);
};

} // namespace platform
