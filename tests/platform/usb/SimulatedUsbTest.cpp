/*
 * Tests the simulated USB bus that stands in for hardware. A test plugs in a device built from a
 * spec, scripts its HID interface through usb.hid(), and then uses the same bus as a client would:
 * find the interface, open it, make a queue, write a command and read the answer.
 * SimulatedHidInterface is the device's side of that link and records what was written. A queue
 * must exist before the write whose answer it is to receive. Notifications run at once unless they
 * are deferred, in which case deliverNotifications() runs them.
 */
#include "platform/testing/SimulatedUsb.h"

#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Services.h"
#include "platform/testing/VirtualClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdint>
#include <vector>

using namespace platform;
using platform::testing::SimulatedDeviceSpec;
using platform::testing::SimulatedHidInterface;
using platform::testing::SimulatedUsb;
using namespace std::chrono_literals;

namespace {

constexpr std::uint16_t kVendor = 0x1c4d;
constexpr std::uint16_t kProduct = 1281;

SimulatedDeviceSpec touchDevice(std::uint16_t product = kProduct)
{
    SimulatedDeviceSpec spec;
    spec.vendorId = kVendor;
    spec.productId = product;
    spec.serial = "S-1";
    return spec;
}

// Only the first three bytes vary; the value-initialised rest is zero, so whole reports can be
// compared with ==.
HidReport command(std::uint8_t group, std::uint8_t op = 0, std::uint8_t sub = 0)
{
    HidReport r{};
    r[0] = group;
    r[1] = op;
    r[2] = sub;
    return r;
}

// Goes through lookup and open as a client does. The result is null when the interface is not
// listed, and also when the open yields no device.
std::shared_ptr<HidDevice> openInterface(SimulatedUsb& usb, int number = 1)
{
    auto info = usb.findHidInterface(kVendor, kProduct, number);
    if (!info)
        return nullptr;
    return usb.openHid(*info).device;
}

TEST(SimulatedUsb, ReportsArrivalsAndRemovalsOnlyToMatchingLiveWatches)
{
    SimulatedUsb usb;
    const auto early = usb.plug(touchDevice());  // present before anyone watches: not reported
    std::vector<std::string> events;
    usb.addWatch({kVendor, kProduct}, UsbEvent::Arrival, [&](const UsbDeviceInfo& d) { events.push_back("add " + d.serial); });
    usb.addWatch({kVendor, kProduct}, UsbEvent::Removal, [&](const UsbDeviceInfo&) { events.push_back("remove"); });
    const auto other = usb.addWatch({kVendor, 1282}, UsbEvent::Arrival, [&](const UsbDeviceInfo&) { events.push_back("other"); });
    EXPECT_TRUE(usb.isPresent({kVendor, kProduct}));
    EXPECT_TRUE(events.empty());

    usb.unplug(early);
    usb.unplug(early);  // already gone: nothing
    EXPECT_FALSE(usb.isPresent({kVendor, kProduct}));
    // The same id comes back, and the arrival watch reports it like a new device.
    usb.replug(early);
    // With this watch gone, the arrival of product 1282 matches nobody, so "other" must not show
    // up in events.
    usb.removeWatch(other);
    usb.plug(touchDevice(1282));
    EXPECT_EQ(events, (std::vector<std::string>{"remove", "add S-1"}));

    const auto devices = usb.devices({kVendor, kProduct});
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].serial, "S-1");
    EXPECT_FALSE(devices[0].location.empty());
}

TEST(SimulatedUsb, ACallbackMayRemoveAWatchThatHasNotRunYet)
{
    SimulatedUsb usb;
    int first = 0, second = 0;
    // The first callback captures this variable by reference, so it sees the id that is assigned
    // after its own registration but before the plug.
    UsbRegistry::WatchId secondId = 0;
    usb.addWatch({kVendor, kProduct}, UsbEvent::Arrival, [&](const UsbDeviceInfo&) {
        ++first;
        usb.removeWatch(secondId);
    });
    secondId = usb.addWatch({kVendor, kProduct}, UsbEvent::Arrival, [&](const UsbDeviceInfo&) { ++second; });
    usb.plug(touchDevice());
    EXPECT_EQ(first, 1);
    // The second watch matched the same arrival, so the bus has to check that a watch still exists
    // just before calling it.
    EXPECT_EQ(second, 0);
    EXPECT_EQ(usb.watchCount(), 1u);
}

TEST(SimulatedUsb, ListsHidInterfacesWithTheIdsTheyReport)
{
    SimulatedUsb usb;
    auto spec = touchDevice();
    spec.hidInterfaces = {{0, {}, {}}, {1, {}, std::uint16_t(999)}};  // interface 1 reports a wrong product
    const auto id = usb.plug(spec);
    auto all = usb.hidInterfaces(kVendor);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].interfaceNumber, 0);
    EXPECT_EQ(all[1].productId, 999);
    // The lookup compares the ids the interface itself reports. Interface 1 claims product 999, so
    // it is not found under kProduct although its device has that id.
    EXPECT_FALSE(usb.findHidInterface(kVendor, kProduct, 1));
    EXPECT_TRUE(usb.findHidInterface(kVendor, kProduct, 0));
    EXPECT_TRUE(usb.hidInterfaces(0x0451).empty());
    // Asking for an interface number the device lacks is treated as a mistake in the test, not as
    // an empty result.
    EXPECT_THROW(usb.hid(id, 5), ProgrammingError);
}

TEST(SimulatedUsb, ScriptAnswersEveryQueueMadeBeforeTheWrite)
{
    SimulatedUsb usb;
    const auto id = usb.plug(touchDevice());
    auto& device = usb.hid(id, 1);
    // The script runs for a write that reaches the device; this one echoes the command, so the
    // reply can be compared with what was sent.
    device.setScript([](SimulatedHidInterface& d, const HidReport& out) { d.sendInput(out); });
    auto hid = openInterface(usb);
    ASSERT_TRUE(hid);
    EXPECT_EQ(device.openCount(), 1);

    auto replies = hid->createQueue(100);
    const auto cmd = command(0x03, 0x10);
    ASSERT_EQ(hid->write(cmd.data()), IoReturn::Success);
    auto late = hid->createQueue(100);  // made after the answer: sees nothing of it
    HidReport r;
    ASSERT_TRUE(replies->tryNext(r));
    EXPECT_EQ(r, cmd);
    EXPECT_FALSE(late->tryNext(r));
    ASSERT_EQ(device.writeCount(), 1u);
    EXPECT_EQ(device.writes()[0], cmd);

    hid->close();
    EXPECT_EQ(hid->write(cmd.data()), IoReturn::NotOpen);
    EXPECT_TRUE(replies->isClosed());
    // openCount() above counts opens, while openSessions() counts those still open and falls back
    // to zero on close.
    EXPECT_EQ(device.openSessions(), 0);
}

TEST(SimulatedUsb, FaultsSilenceSendErrorsAndOpenErrors)
{
    SimulatedUsb usb;
    const auto id = usb.plug(touchDevice());
    auto& device = usb.hid(id, 1);
    device.setScript([](SimulatedHidInterface& d, const HidReport& out) { d.sendInput(out); });
    auto hid = openInterface(usb);
    auto queue = hid->createQueue(100);
    const auto cmd = command(0x04);
    HidReport r;

    // A silent device still accepts and records the write, but no answer follows. To the caller
    // this looks like a lost reply, not a failed send.
    device.setSilent(true);
    EXPECT_EQ(hid->write(cmd.data()), IoReturn::Success);
    EXPECT_FALSE(queue->tryNext(r));
    EXPECT_EQ(device.writeCount(), 1u);
    device.setSilent(false);

    // Only the next two writes fail; the third passes and is answered.
    device.failWrites(IoReturn::IoError, 2);
    EXPECT_EQ(hid->write(cmd.data()), IoReturn::IoError);
    EXPECT_EQ(hid->write(cmd.data()), IoReturn::IoError);
    EXPECT_EQ(hid->write(cmd.data()), IoReturn::Success);
    EXPECT_EQ(device.writeCount(), 2u);  // failed writes never reached the device
    EXPECT_TRUE(queue->tryNext(r));

    device.failOpen(IoReturn::NoDevice);
    // The open error leaves the lookup alone: the interface is still found and only openHid
    // reports NoDevice.
    EXPECT_EQ(usb.openHid(*usb.findHidInterface(kVendor, kProduct, 1)).result, IoReturn::NoDevice);
    // Setting Success clears the fault again.
    device.failOpen(IoReturn::Success);
    EXPECT_TRUE(openInterface(usb));
}

TEST(SimulatedUsb, LateReplyComesDueOnTheClockService)
{
    platform::testing::VirtualClock clock(1000us);
    // Delayed replies take their time from this service, so nothing comes due until the test
    // advances the clock.
    Services::Override<Clock> useClock(clock);
    SimulatedUsb usb;
    const auto id = usb.plug(touchDevice());
    auto& device = usb.hid(id, 1);
    device.setScript([](SimulatedHidInterface& d, const HidReport& out) { d.sendInputAfter(out, 3ms); });
    auto hid = openInterface(usb);
    auto queue = hid->createQueue(100);
    const auto first = command(0x03, 0x20);
    const auto second = command(0x03, 0x30);
    hid->write(first.data());
    clock.advance(1000us);
    hid->write(second.data());

    HidReport r;
    // Counted from the first write, the replies are due at 3000 us and 4000 us, since the second
    // write came 1000 us later. This step reaches 2999 us, one short of the first.
    clock.advance(1999us);
    EXPECT_FALSE(queue->tryNext(r));
    clock.advance(1us);  // 3 ms after the first write
    ASSERT_TRUE(queue->tryNext(r));
    EXPECT_EQ(r, first);
    EXPECT_FALSE(queue->tryNext(r));
    clock.advance(1000us);
    ASSERT_TRUE(queue->tryNext(r));
    EXPECT_EQ(r, second);
    EXPECT_EQ(device.pendingInputCount(), 0u);
}

TEST(SimulatedUsb, UnplugDuringACommandClosesTheLinkAndDefersTheNotification)
{
    SimulatedUsb usb;
    usb.setNotificationsDeferred(true);
    int removals = 0;
    usb.addWatch({kVendor, kProduct}, UsbEvent::Removal, [&](const UsbDeviceInfo&) { ++removals; });
    const auto id = usb.plug(touchDevice());
    // The only watch is for removals, so the returned count is of delivered events, not of
    // callbacks run.
    EXPECT_EQ(usb.deliverNotifications(), 1u);  // the arrival
    auto& device = usb.hid(id, 1);
    device.setScript([](SimulatedHidInterface& d, const HidReport& out) { d.sendInput(out); });
    // The second write from here on pulls the cable. It is still recorded and reported as a
    // success, but the script does not answer it.
    device.unplugOnWrite(2);
    auto hid = openInterface(usb);
    auto queue = hid->createQueue(100);

    const auto cmd = command(0xFE, 0x00, 0x20);
    EXPECT_EQ(hid->write(cmd.data()), IoReturn::Success);
    EXPECT_EQ(hid->write(cmd.data()), IoReturn::Success);  // accepted, then the cable is pulled
    EXPECT_FALSE(usb.isPlugged(id));
    EXPECT_FALSE(hid->isOpen());
    EXPECT_TRUE(queue->isClosed());
    // A lost device gives NoDevice, where a handle closed by its owner gives NotOpen. This write
    // is not recorded, so the count stays at 2.
    EXPECT_EQ(hid->write(cmd.data()), IoReturn::NoDevice);
    EXPECT_EQ(device.writeCount(), 2u);
    HidReport r;
    ASSERT_TRUE(queue->tryNext(r));  // the answer to the first command is still there
    EXPECT_FALSE(queue->tryNext(r));

    EXPECT_EQ(removals, 0);
    EXPECT_EQ(usb.pendingNotifications(), 1u);
    EXPECT_EQ(usb.deliverNotifications(), 1u);
    EXPECT_EQ(removals, 1);

    usb.replug(id);
    usb.deliverNotifications();
    // A new handle is opened for the device that came back, while the reference in device still
    // names the same simulated interface.
    auto again = openInterface(usb);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->write(cmd.data()), IoReturn::Success);
    EXPECT_EQ(device.writeCount(), 3u);  // same interface, records kept across the replug
}

TEST(SimulatedUsb, UnplugWhileOtherThreadsWriteAndPollEndsThemCleanly)
{
    SimulatedUsb usb;
    usb.setNotificationsDeferred(true);
    const auto id = usb.plug(touchDevice());
    usb.hid(id, 1).setScript([](SimulatedHidInterface& d, const HidReport& out) { d.sendInput(out); });
    auto hid = openInterface(usb);
    // With room for one report this queue is soon full, so the writer's answers keep arriving
    // while the poller empties it.
    auto points = hid->createQueue(1);
    std::atomic<bool> sawNoDevice{false};

    std::thread writer([&] {
        const auto cmd = command(0x03, 0x10);
        for (;;) {  // ends on the first write after the unplug
            // A new queue for each command keeps answers to earlier ones out; it is released at
            // the end of the round.
            auto replies = hid->createQueue(100);
            if (hid->write(cmd.data()) == IoReturn::NoDevice) {
                sawNoDevice = true;
                return;
            }
            HidReport r;
            replies->tryNext(r);
        }
    });
    std::thread poller([&] {
        HidReport r;
        while (!points->isClosed())
            points->tryNext(r);
    });
    // Waiting for 50 writes makes sure the unplug lands in the middle of running traffic, not
    // before the threads have started.
    while (usb.hid(id, 1).writeCount() < 50)
        std::this_thread::yield();
    usb.unplug(id);
    // Both loops end only through the unplug: the poller sees its queue closed, the writer gets
    // NoDevice. If either signal were missing, the join would hang.
    poller.join();
    writer.join();
    EXPECT_TRUE(sawNoDevice.load());
    EXPECT_FALSE(hid->isOpen());
    EXPECT_EQ(usb.deliverNotifications(), 2u);  // arrival and removal
}

} // namespace

TEST(SimulatedUsb, RecordsWhichWritesTheInterfaceThreadMadeWithTheirCallers)
{
    SimulatedUsb usb;
    const auto id = usb.plug(touchDevice());
    auto device = openInterface(usb);
    ASSERT_TRUE(device);
    SimulatedHidInterface& hid = usb.hid(id, 1);
    ASSERT_EQ(device->write(command(0x04).data()), IoReturn::Success);   // the test's thread holds the application
    // The same handle is used from a second thread, so the two records differ only in the thread
    // and the command.
    std::thread worker([&] { device->write(command(0x05).data()); });
    worker.join();

    const auto origins = hid.writeOrigins();
    ASSERT_EQ(origins.size(), 2u);
    EXPECT_TRUE(origins[0].interfaceThread);
    // Callers are recorded for the interface thread only; a write from the worker leaves the list
    // empty.
    EXPECT_FALSE(origins[0].callers.empty());
    EXPECT_FALSE(origins[1].interfaceThread);
    EXPECT_TRUE(origins[1].callers.empty());
    // The origins are cleared together with the writes.
    hid.clearWrites();
    EXPECT_TRUE(hid.writeOrigins().empty());
}
