#include "platform/usb/LinuxUsbRegistry.h"

namespace platform {

struct LinuxUsbRegistry::Impl {
};

LinuxUsbRegistry::LinuxUsbRegistry() : impl_(std::make_unique<Impl>()) {}
LinuxUsbRegistry::~LinuxUsbRegistry() = default;

std::vector<UsbDeviceInfo> LinuxUsbRegistry::devices(const UsbMatch&) { return {}; }
std::vector<HidInterfaceInfo> LinuxUsbRegistry::hidInterfaces(std::uint16_t) { return {}; }
std::optional<HidInterfaceInfo> LinuxUsbRegistry::findHidInterface(std::uint16_t, std::uint16_t, int)
{
    return std::nullopt;
}
HidOpenResult LinuxUsbRegistry::openHid(const HidInterfaceInfo&) { return {IoReturn::NoDevice, nullptr}; }
UsbRegistry::WatchId LinuxUsbRegistry::addWatch(const UsbMatch&, UsbEvent, Callback) { return 0; }
void LinuxUsbRegistry::removeWatch(WatchId) {}
int LinuxUsbRegistry::dispatchPendingEvents() { return 0; }

} // namespace platform
