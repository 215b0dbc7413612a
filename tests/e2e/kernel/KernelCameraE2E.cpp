// The camera backend on a real kernel: the vivid test driver's capture node, found through
// libudev by its card name, streamed through V4L2, and taken away by unbinding its device.
// Runs inside the test guest (run-guest.sh), as root.
#include "platform/camera/LinuxCaptureDevices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using platform::StillResult;
using platform::CaptureStatus;

// The platform device of the vivid driver ("vivid.0"), as guest-tests.sh found it.
std::string vividDevice()
{
    const char* d = std::getenv("E2E_VIVID_DEVICE");
    return d ? d : "";
}

bool writeSysfs(const std::string& path, const std::string& text)
{
    std::ofstream f(path);
    f << text;
    f.flush();
    return static_cast<bool>(f);
}

class KernelCamera : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(vividDevice().empty()) << "run inside the test guest (E2E_VIVID_DEVICE not set)"; }

    std::optional<platform::CaptureDeviceInfo> vivid()
    {
        for (const auto& d : devices.devices())
            if (d.name.rfind("vivid", 0) == 0)
                return d;
        return std::nullopt;
    }
    std::unique_ptr<platform::CaptureDevice> openVivid()
    {
        const auto info = vivid();
        if (!info)
            return nullptr;
        auto device = devices.device(info->id);
        if (!device || !device->open(1280, 720))
            return nullptr;
        return device;
    }
    static std::future<StillResult> requestStill(platform::CaptureDevice& device)
    {
        auto promise = std::make_shared<std::promise<StillResult>>();
        device.requestStill([promise](const StillResult& r) { promise->set_value(r); });
        return promise->get_future();
    }
    static std::chrono::microseconds monotonicNow()
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
    }

    platform::LinuxCaptureDevices devices;
};

TEST_F(KernelCamera, OpensTheCaptureNodeByItsCardNameAt1280x720InYuyv)
{
    const auto info = vivid();
    ASSERT_TRUE(info) << "no capture device named vivid";
    EXPECT_EQ(info->id.rfind("/dev/video", 0), 0u) << info->id;
    // Only nodes that capture video are listed: vivid's output node is not.
    for (const auto& d : devices.devices())
        EXPECT_FALSE(platform::LinuxCaptureDevices::captureCardName(d.id).empty());
    auto device = devices.device(info->id);
    ASSERT_TRUE(device);
    ASSERT_TRUE(device->open(1280, 720)) << device->lastError();
    EXPECT_EQ(device->pixelFormat(), platform::CapturePixelFormat::Yuyv);   // vivid has no MJPEG
    device->close();
    EXPECT_FALSE(device->isOpen());
    // A size the webcam input does not have is refused, not changed.
    EXPECT_FALSE(device->open(1000, 700));
    EXPECT_NE(device->lastError().find("1000x700"), std::string::npos) << device->lastError();
}

TEST_F(KernelCamera, StillsAreFramesStampedAfterTheirRequests)
{
    auto device = openVivid();
    ASSERT_TRUE(device);
    std::chrono::microseconds previous{0};
    for (int i = 0; i < 3; ++i) {
        const auto requested = monotonicNow();
        auto still = requestStill(*device);
        ASSERT_EQ(still.wait_for(30s), std::future_status::ready) << "still " << i;
        const StillResult r = still.get();
        ASSERT_EQ(r.status, CaptureStatus::Ok) << r.error;
        EXPECT_GT(r.still->timestamp, requested) << "still " << i;
        EXPECT_GT(r.still->timestamp, previous);
        EXPECT_LT(r.still->timestamp - requested, 30s);
        previous = r.still->timestamp;
        EXPECT_EQ(r.still->frame.width, 1280);
        EXPECT_EQ(r.still->frame.height, 720);
        EXPECT_TRUE(r.still->frame.valid());
    }
    device->close();
}

TEST_F(KernelCamera, UnbindingTheDeviceIsReportedAsARemoval)
{
    auto device = openVivid();
    ASSERT_TRUE(device);
    std::promise<void> removedPromise;
    auto removed = removedPromise.get_future();
    device->setRemovalHandler([&] { removedPromise.set_value(); });
    ASSERT_EQ(requestStill(*device).get().status, CaptureStatus::Ok);
    auto waiting = requestStill(*device);
    ASSERT_TRUE(writeSysfs("/sys/bus/platform/drivers/vivid/unbind", vividDevice()));
    const bool reported = removed.wait_for(30s) == std::future_status::ready;
    // Bound again for whatever runs next.
    writeSysfs("/sys/bus/platform/drivers/vivid/bind", vividDevice());
    ASSERT_TRUE(reported);
    EXPECT_FALSE(device->isOpen());
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    const auto status = waiting.get().status;
    // The still may have come just before the removal.
    EXPECT_TRUE(status == CaptureStatus::Removed || status == CaptureStatus::Ok);
    device->close();
}

} // namespace
