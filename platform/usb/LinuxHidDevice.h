#pragma once
// A hidraw node opened for one HID interface: writes go to the node as 65 bytes (report id 0
// first); a reader thread reads 64-byte input reports and hands each to the started queues.
#include "platform/usb/HidDevice.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace platform {

class LinuxHidDevice final : public HidDevice {
public:
    // Takes over fd (an open hidraw node) and starts the reader.
    LinuxHidDevice(int fd, HidInterfaceInfo info);
    ~LinuxHidDevice() override;

    const HidInterfaceInfo& info() const override { return info_; }
    IoReturn write(const std::uint8_t* report64) override;
    std::shared_ptr<HidReportQueue> createQueue(std::size_t depth) override;
    void close() override;
    bool isOpen() const override { return open_.load(); }

private:
    void readLoop();
    void deliver(const HidReport& report);
    void markGone();

    const HidInterfaceInfo info_;
    int fd_;
    int wakeFd_;
    std::atomic<bool> open_{true};
    std::atomic<bool> gone_{false};
    std::shared_mutex fdMutex_;      // writers share it; close() takes it alone
    std::mutex closeMutex_;
    bool closed_ = false;
    std::mutex queuesMutex_;
    std::vector<std::weak_ptr<HidReportQueue>> queues_;
    std::thread reader_;
};

} // namespace platform
