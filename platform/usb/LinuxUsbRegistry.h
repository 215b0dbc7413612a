#pragma once
// The Linux backend of UsbRegistry: libudev enumeration, a udev monitor read on the main
// thread, hidraw nodes opened as LinuxHidDevice.
#include "platform/usb/UsbRegistry.h"

#include <map>
#include <memory>
#include <mutex>

namespace platform {

class LinuxUsbRegistry final : public UsbRegistry {
public:
    LinuxUsbRegistry();
    ~LinuxUsbRegistry() override;

    std::vector<UsbDeviceInfo> devices(const UsbMatch& match) override;
    std::vector<HidInterfaceInfo> hidInterfaces(std::uint16_t vendorId) override;
    std::optional<HidInterfaceInfo> findHidInterface(std::uint16_t vendorId, std::uint16_t productId,
                                                     int interfaceNumber) override;
    HidOpenResult openHid(const HidInterfaceInfo& interface) override;
    WatchId addWatch(const UsbMatch& match, UsbEvent event, Callback callback) override;
    void removeWatch(WatchId id) override;

    // Reads and dispatches every event waiting on the monitor (the socket notifier calls it;
    // tests may too). Returns how many device events were read.
    int dispatchPendingEvents();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
