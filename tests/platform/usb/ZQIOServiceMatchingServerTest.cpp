// The USB matching server: arrival and removal registrations over the USB registry, and the
// properties it reads from devices and HID interfaces.
#include "platform/usb/ZQIOServiceMatchingServer.h"

#include "platform/foundation/Services.h"
#include "platform/testing/SimulatedUsb.h"

#include <gtest/gtest.h>

namespace platform::testing {
namespace {

// The server is one shared object that outlives each test, so registrations are cleared before and
// after. The constructor body runs when useUsb_ is already in place, and the destructor body runs
// before usb and useUsb_ are destroyed, so both resets see the simulated bus.
class MatchingServerTest : public ::testing::Test {
protected:
    MatchingServerTest() : useUsb_(usb) { server.reset(); }
    ~MatchingServerTest() override { server.reset(); }

    SimulatedUsb usb;
    ZQIOServiceMatchingServer& server = ZQIOServiceMatchingServer::defaultServer();
    const UsbMatch match{0x1C4D, 1280};
    int calls = 0;
    std::size_t drained = 0;
    // Counts calls and delivered services separately, to tell a call with an empty iterator from a
    // real one. The lambda holds this, so it must not stay registered after the fixture is gone.
    ZQIOServiceMatchingServer::Invocation counter()
    {
        return [this](ZQIOServiceIterator& it) {
            ++calls;
            drained += it.drain();
        };
    }

private:
    Services::Override<UsbRegistry> useUsb_;
};

TEST_F(MatchingServerTest, ArrivalRegistrationTellsWhetherADeviceIsAttachedAndReportsOnlyLaterArrivals)
{
    // The return value tells whether a match is attached now: 100 for none, 0 for at least one.
    EXPECT_EQ(server.addServiceDidAddObserverSelectorMacthing(this, counter(), match), 100);
    const auto device = usb.plug({.vendorId = 0x1C4D, .productId = 1280});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(drained, 1u);
    EXPECT_EQ(server.addServiceDidAddObserverSelectorMacthing(this, counter(), match), 0);
    EXPECT_EQ(calls, 1);   // what is attached at registration is not reported
    EXPECT_TRUE(server.matchUSBDeviceWithVenderIDProductID(0x1C4D, 1280));
    EXPECT_FALSE(server.matchUSBDeviceWithVenderIDProductID(0x1C4D, 1281));
    usb.unplug(device);
    usb.replug(device);
    // One call from the first plug plus two from the replug; the unplug adds none, as both
    // registrations are for arrivals.
    EXPECT_EQ(calls, 3);   // two registrations: two calls per event
    EXPECT_EQ(server.arrivalRegistrations(this), 2u);
}

TEST_F(MatchingServerTest, RemovedObserversAreNoLongerCalled)
{
    const auto device = usb.plug({.vendorId = 0x1C4D, .productId = 1280});
    server.addServiceDidRemoveObserverSelectorMacthing(this, counter(), match);
    server.addServiceDidAddObserverSelectorMacthing(this, counter(), match);
    // One call drops the observer's arrival and removal registrations alike.
    server.removeObserver(this);
    usb.unplug(device);
    usb.replug(device);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(server.arrivalRegistrations(this), 0u);
    EXPECT_EQ(server.removalRegistrations(this), 0u);
}

TEST_F(MatchingServerTest, PropertiesComeFromTheInterfaceAndTheDevice)
{
    usb.plug({.vendorId = 0x1C4D, .productId = 1280});
    const auto interfaces = usb.hidInterfaces(0x1C4D);
    // The spec names no interfaces, so these two come from the simulated device's defaults.
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(ZQIOServiceMatchingServer::interfaceNumberOfHIDIOService(interfaces[1]), 1);
    EXPECT_EQ(ZQIOServiceMatchingServer::pidOfHIDIOService(interfaces[1]), 1280);
    EXPECT_EQ(ZQIOServiceMatchingServer::vidOfHIDIOService(interfaces[1]), 0x1C4D);
    HidInterfaceInfo unknown;
    // An info that was not filled in has no interface number, which is told as -1 because 0 is
    // valid.
    EXPECT_EQ(ZQIOServiceMatchingServer::interfaceNumberOfHIDIOService(unknown), -1);
    auto devices = server.createUSBDevicesWithVenderIDProductID(0x1C4D, 1280);
    auto first = devices.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(ZQIOServiceMatchingServer::pidOfUSBIOService(*first), 1280);
    EXPECT_FALSE(devices.next());
}

} // namespace
} // namespace platform::testing
