// The simulated device's end while another thread (the monitor, a link thread) still writes to
// it: the end waits for the command it is answering, and later writes reach no script.
#include "tests/setup/device/SimulatedVQ3Device.h"

#include "platform/usb/HidReportQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace tessivane::testing {
namespace {

using namespace std::chrono_literals;

TEST(SimulatedVQ3DeviceEnd, TheEndWaitsForTheCommandUnderWayAndLaterWritesGoUnanswered)
{
    platform::testing::SimulatedUsb usb;
    std::optional<SimulatedVQ3Device> device(std::in_place, usb, 1280);
    const auto interface = usb.findHidInterface(SimulatedVQ3Device::kVendor, 1280, 1);
    ASSERT_TRUE(interface.has_value());
    auto opened = usb.openHid(*interface);
    ASSERT_EQ(opened.result, platform::IoReturn::Success);
    auto queue = opened.device->createQueue(16);

    // The reply to the first command is made slowly, after the test let it go on.
    std::atomic<bool> answered{false};
    device->setReplyEdit([&answered](const platform::HidReport&, platform::HidReport&) {
        std::this_thread::sleep_for(200ms);
        answered = true;
    });
    device->holdNextReply();
    platform::HidReport command{};
    command[0] = 0x03;
    command[1] = 0x30;   // a register read: answered with a copy
    std::thread writer([&] { opened.device->write(command.data()); });
    ASSERT_TRUE(device->waitUntilHeld());

    device.reset();
    EXPECT_TRUE(answered.load()) << "the end returned while its script still answered";
    writer.join();
    platform::HidReport reply{};
    EXPECT_TRUE(queue->tryNext(reply));
    EXPECT_EQ(reply[1], 0x30);

    // A write after the end is recorded by the bus and answered by nobody.
    const std::size_t before = usb.hid(1, 1).writeCount();
    EXPECT_EQ(opened.device->write(command.data()), platform::IoReturn::Success);
    EXPECT_EQ(usb.hid(1, 1).writeCount(), before + 1);
    EXPECT_FALSE(queue->tryNext(reply));
    opened.device->close();
}

} // namespace
} // namespace tessivane::testing
