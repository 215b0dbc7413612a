#pragma once
// USB presence, arrival and removal, and the HID interfaces of attached devices.
//
// Reached through platform::Services::get<UsbRegistry>(); the default is the Linux backend
// (libudev enumeration, a udev monitor read on the main thread, hidraw nodes). Tests install
// platform::testing::SimulatedUsb.
//
// Notifications: addWatch() registers a callback for arrivals or removals of devices that
// match. Callbacks run on the main thread (the Linux backend reads the udev monitor through a
// QSocketNotifier, which also fires inside modal loops), one per matching device event and
// registration; devices present at registration are not reported. A callback may add or
// remove watches (its own included); a watch removed before its turn is not called.
#include "platform/usb/HidDevice.h"
#include "platform/usb/IoReturn.h"
#include "platform/usb/UsbDeviceInfo.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

enum class UsbEvent { Arrival, Removal };

struct HidOpenResult {
    IoReturn result = IoReturn::NoDevice;
    std::shared_ptr<HidDevice> device;  // set exactly when result is Success
};

class UsbRegistry {
public:
    using WatchId = std::uint64_t;
    using Callback = std::function<void(const UsbDeviceInfo&)>;

    virtual ~UsbRegistry() = default;
    static std::unique_ptr<UsbRegistry> makeDefault();

    // The attached USB devices (not interfaces) that match.
    virtual std::vector<UsbDeviceInfo> devices(const UsbMatch& match) = 0;
    bool isPresent(const UsbMatch& match) { return !devices(match).empty(); }

    // Every HID interface, of every attached device of this vendor, in a stable order.
    virtual std::vector<HidInterfaceInfo> hidInterfaces(std::uint16_t vendorId) = 0;

    // The HID interface with this number of an attached vendor:product device. Right after an
    // arrival of that device (within settleTime of it) the node may not exist yet: the lookup
    // then retries until it appears or settleTime after the arrival has passed.
    virtual std::optional<HidInterfaceInfo> findHidInterface(std::uint16_t vendorId,
                                                             std::uint16_t productId,
                                                             int interfaceNumber) = 0;

    // Opens the interface for reading and writing and starts its reader. The Linux backend
    // checks that the node still belongs to the interface's vendor and product (NoDevice when
    // not) and, within settleTime of an arrival, waits for the node's permissions.
    virtual HidOpenResult openHid(const HidInterfaceInfo& interface) = 0;

    virtual WatchId addWatch(const UsbMatch& match, UsbEvent event, Callback callback) = 0;
    virtual void removeWatch(WatchId id) = 0;

    static constexpr std::chrono::milliseconds settleTime{2000};
};

// "usb-0000:00:14.0-1/input1" -> 1; the number after the last "/input"; -1 without one.
int interfaceNumberFromHidPhys(std::string_view phys);

} // namespace platform
