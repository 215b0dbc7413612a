#pragma once
// One registered USB notification of the matching server, and the iterator handed to an
// observer: the devices of one arrival or removal, which the observer drains.
#include "platform/usb/UsbDeviceInfo.h"
#include "platform/usb/UsbRegistry.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

class ZQIOServiceIterator {
public:
    ZQIOServiceIterator() = default;
    explicit ZQIOServiceIterator(std::vector<platform::UsbDeviceInfo> devices)
        : devices_(std::move(devices))
    {
    }

    // The next device, or nothing once drained.
    std::optional<platform::UsbDeviceInfo> next()
    {
        if (position_ >= devices_.size())
            return std::nullopt;
        return devices_[position_++];
    }
    // Takes every remaining device; answers how many there were.
    std::size_t drain()
    {
        const std::size_t left = devices_.size() - position_;
        position_ = devices_.size();
        return left;
    }
    bool drained() const { return position_ >= devices_.size(); }

private:
    std::vector<platform::UsbDeviceInfo> devices_;
    std::size_t position_ = 0;
};

class ZQIOServiceMatchingRecord {
public:
    using Invocation = std::function<void(ZQIOServiceIterator&)>;

    // The invocation and the registry watch that feeds it.
    static std::shared_ptr<ZQIOServiceMatchingRecord> recordWithInvocationIterator(
        Invocation invocation, platform::UsbRegistry::WatchId watch);

    ZQIOServiceMatchingRecord(Invocation invocation, platform::UsbRegistry::WatchId watch);

    const Invocation& invocation() const { return invocation_; }
    platform::UsbRegistry::WatchId watch() const { return watch_; }

    // A removed record keeps its watch but no longer runs its invocation.
    void markRemoved() { removed_.store(true); }
    bool isRemoved() const { return removed_.load(); }

    // Runs the invocation with an iterator over the event's device, unless removed.
    void deliver(const platform::UsbDeviceInfo& device) const;

private:
    const Invocation invocation_;
    const platform::UsbRegistry::WatchId watch_;
    std::atomic<bool> removed_{false};
};

} // namespace platform
