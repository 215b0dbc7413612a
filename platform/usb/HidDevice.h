#pragma once
// One opened HID interface of a USB device.
//
// Output reports are 64 bytes with report id 0: the Linux backend writes them to the hidraw
// node as 65 bytes, the report id first. Input reports are read by one reader thread per open
// device, which hands a copy of every 64-byte report to each started queue made with
// createQueue(). close() stops and joins the reader; after it, writes answer NotOpen and the
// queues are closed. The destructor closes.
//
// write() and createQueue() may be called from any thread; close() must not be called from
// inside a queue's beforePoll hook.
#include "platform/usb/HidReportQueue.h"
#include "platform/usb/IoReturn.h"
#include "platform/usb/UsbDeviceInfo.h"

#include <cstdint>
#include <memory>

namespace platform {

class HidDevice {
public:
    virtual ~HidDevice() = default;

    virtual const HidInterfaceInfo& info() const = 0;

    // Sends one output report of kHidReportSize bytes (report id 0). Synchronous.
    virtual IoReturn write(const std::uint8_t* report64) = 0;

    // A new started queue of the given depth, registered with the reader before this returns,
    // so a report that answers a later write cannot be missed. After close() the queue comes
    // back already closed.
    virtual std::shared_ptr<HidReportQueue> createQueue(std::size_t depth) = 0;

    // Stops the reader thread and joins it, then closes the node. Idempotent.
    virtual void close() = 0;
    // False after close(), and once the reader found the device gone.
    virtual bool isOpen() const = 0;
};

} // namespace platform
