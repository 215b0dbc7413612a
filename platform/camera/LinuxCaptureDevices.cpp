/*
 * Finds the video4linux nodes that can capture and makes devices for them. devices() collects
 * nodes from libudev, sorts them and asks captureCardName() about each; a node that yields no name
 * is left out. device() runs the same check on one id, then hands the new device a factory that
 * opens the node later, at each open(). The class keeps no state, so every call looks at the
 * system afresh.
 */
#include "platform/camera/LinuxCaptureDevices.h"

#include "platform/camera/V4l2CaptureDevice.h"
#include "platform/foundation/Log.h"

#include <libudev.h>
#include <linux/videodev2.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cstring>

namespace platform {

std::unique_ptr<CaptureDevices> CaptureDevices::makeDefault() { return std::make_unique<LinuxCaptureDevices>(); }

std::string LinuxCaptureDevices::captureCardName(const std::string& path)
{
    std::string error;
    auto channel = V4l2Channel::openNode(path, &error);
    if (!channel) {
        log::debug("camera list: " + error);
        return {};
    }
    v4l2_capability cap{};
    if (channel->control(VIDIOC_QUERYCAP, &cap) < 0)
        return {};
    // The capabilities field covers the whole physical device, so a camera's metadata node would
    // pass on it; device_caps, when the driver fills it in, speaks for this node alone.
    const std::uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE))
        return {};
    const char* card = reinterpret_cast<const char*>(cap.card);
    return std::string(card, strnlen(card, sizeof cap.card));
}

std::vector<std::string> LinuxCaptureDevices::captureFormats(const std::string& path)
{
    std::vector<std::string> out;
    auto channel = V4l2Channel::openNode(path, nullptr);
    if (!channel)
        return out;
    // The driver ends the list with an error; the bound of 64 ends the loop should it never do so.
    for (std::uint32_t i = 0; i < 64; ++i) {
        v4l2_fmtdesc d{};
        d.index = i;
        d.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (channel->control(VIDIOC_ENUM_FMT, &d) < 0)
            break;
        std::string text;
        for (int k = 0; k < 4; ++k) {
            // The code is stored lowest byte first: 0x56595559 gives Y, U, Y, V. The mask keeps
            // bit 31, the big-endian flag, out of the fourth character.
            const auto c = static_cast<char>((d.pixelformat >> (8 * k)) & 0x7f);
            text += c >= ' ' ? c : '?';
        }
        if (d.pixelformat & (1u << 31))   // big-endian variant
            text += "-BE";
        const char* description = reinterpret_cast<const char*>(d.description);
        out.push_back(text + " " + std::string(description, strnlen(description, sizeof d.description)));
    }
    return out;
}

std::vector<CaptureDeviceInfo> LinuxCaptureDevices::devices()
{
    struct Node {
        unsigned minorNumber;
        std::string path;
    };
    std::vector<Node> nodes;
    udev* u = udev_new();
    if (!u) {
        log::warning("camera list: libudev is not available");
        return {};
    }
    udev_enumerate* e = udev_enumerate_new(u);
    udev_enumerate_add_match_subsystem(e, "video4linux");
    udev_enumerate_scan_devices(e);
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e))
    {
        udev_device* d = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
        if (!d)
            continue;
        // Both strings belong to d, so the path must be copied into nodes before the unref.
        const char* node = udev_device_get_devnode(d);
        const char* name = udev_device_get_sysname(d);
        // video* only: radio, vbi, sub-device and media nodes share the subsystem.
        if (node && name && std::strncmp(name, "video", 5) == 0)
            nodes.push_back({minor(udev_device_get_devnum(d)), node});
        udev_device_unref(d);
    }
    udev_enumerate_unref(e);
    udev_unref(u);
    // Sorted by number, since as text video10 would come before video2.
    std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.minorNumber < b.minorNumber; });

    std::vector<CaptureDeviceInfo> out;
    for (const auto& n : nodes) {
        std::string card = captureCardName(n.path);
        if (!card.empty())
            out.push_back({n.path, std::move(card)});
    }
    return out;
}

std::unique_ptr<CaptureDevice> LinuxCaptureDevices::device(const std::string& id)
{
    std::string card = captureCardName(id);
    if (card.empty())
        return nullptr;
    // The id is captured by value because the factory outlives this call.
    return std::make_unique<V4l2CaptureDevice>(
        std::move(card), [id](std::string* error) { return V4l2Channel::openNode(id, error); });
}

} // namespace platform
