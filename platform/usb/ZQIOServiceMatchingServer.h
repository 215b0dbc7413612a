#pragma once
// The process-wide USB matching server: presence tests, arrival and removal notifications
// delivered to an observer's method as an iterator it drains, and the properties of USB
// devices and HID interfaces. It works over platform::UsbRegistry, whose notifications run on
// the main thread (also while a modal panel runs).
#include "platform/usb/ZQIOServiceMatchingRecord.h"

#include "platform/usb/UsbDeviceInfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class EventPoster;


class ZQIOServiceMatchingServer {
public:
    using Invocation = ZQIOServiceMatchingRecord::Invocation;

    // Arrival registration results.
    static constexpr int kDeviceAttached = 0;
    static constexpr int kNoDeviceAttached = 100;

    static ZQIOServiceMatchingServer& defaultServer();

    static platform::UsbMatch matchingDictionaryForUSBDeviceWithVenderIDProductID(
        std::uint16_t vendorId, std::uint16_t productId);

    bool matchUSBDeviceWithVenderIDProductID(std::uint16_t vendorId, std::uint16_t productId);
    ZQIOServiceIterator createUSBDevicesWithVenderIDProductID(std::uint16_t vendorId,
                                                              std::uint16_t productId);

    // Registers an arrival observer: 100 when no matching device was attached at the call,
    // 0 when at least one was. Devices present at registration are not reported.
    int addServiceDidAddObserverSelectorMacthing(const void* observer, Invocation invocation,
                                                 const platform::UsbMatch& match);
    void addServiceDidRemoveObserverSelectorMacthing(const void* observer, Invocation invocation,
                                                     const platform::UsbMatch& match);
    // The observer's registrations stay with the registry, but their invocations no longer run.
    void removeObserver(const void* observer);

    // Registrations of an observer (arrival, removal) still held.
    std::size_t arrivalRegistrations(const void* observer) const;
    std::size_t removalRegistrations(const void* observer) const;

    // Properties of a HID interface and of a USB device.
    static int pidOfHIDIOService(const platform::HidInterfaceInfo& service);
    static int vidOfHIDIOService(const platform::HidInterfaceInfo& service);
    static std::string vendorNameOfHIDIOService(const platform::HidInterfaceInfo& service);
    static int interfaceNumberOfHIDIOService(const platform::HidInterfaceInfo& service);
    static int pidOfUSBIOService(const platform::UsbDeviceInfo& service);
    static int vidOfUSBIOService(const platform::UsbDeviceInfo& service);
    static std::string vendorNameOfUSBIOService(const platform::UsbDeviceInfo& service);

    // The process-wide connection to the system's HID event service (the platform's event
    // poster, when it reaches the window system). Opened on the first call and kept; a call
    // that finds no connection keeps nothing, so the next one tries again. Null without one.
    platform::EventPoster* serviceConnection();
    // Forgets the kept connection (tests that swap the poster).
    void resetServiceConnection();

    // Forgets every registration (their invocations stop running). For tests, which bring
    // their own registry each time.
    void reset();

private:
    using RecordList = std::vector<std::shared_ptr<ZQIOServiceMatchingRecord>>;

    std::shared_ptr<ZQIOServiceMatchingRecord> registerWatch(const platform::UsbMatch& match,
                                                              platform::UsbEvent event,
                                                              Invocation invocation);
    static std::string observerKey(const void* observer);

    mutable std::mutex mutex_;
    std::map<std::string, RecordList> registryForServiceDidAddNotification_;
    std::map<std::string, RecordList> registryForServiceDidRemoveNotification_;
    RecordList removedRecords_;
    platform::EventPoster* serviceConnection_ = nullptr;
};

} // namespace platform
