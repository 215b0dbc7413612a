#pragma once
// A scripted USB bus for tests: devices are plugged and unplugged by the test, their HID
// interfaces record every output report and answer through a script.
//
//     platform::testing::SimulatedUsb usb;
//     platform::Services::Override<platform::UsbRegistry> useUsb(usb);
//     auto id = usb.plug({.vendorId = 0x1c4d, .productId = 1281});
//     usb.hid(id, 1).setScript([](SimulatedHidInterface& dev, const platform::HidReport& out) {
//         dev.sendInput(out);            // echo every command
//     });
//
// Arrival and removal callbacks run on the thread that calls plug()/unplug() (the test's
// main thread), or, with setNotificationsDeferred(true), when the test calls
// deliverNotifications(): use that when a device is unplugged from a worker thread (for
// example by unplugOnWrite during a command).
//
// Input reports go straight into the queues of every open HidDevice of the interface (there
// is no reader thread). Reports sent with sendInputAfter() come due on the clock set with
// setClock(), by default platform::Clock (so a VirtualClock installed as the Clock service
// moves them), and are delivered when a queue of the interface is polled, on the next write,
// or by deliverDueInput().
#include "platform/usb/UsbRegistry.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform::testing {

class SimulatedUsb;
class SimulatedHidSession;

struct SimulatedDeviceSpec {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t bcdDevice = 0x0100;
    std::string manufacturer = "Simulated";
    std::string product = "Simulated device";
    std::string serial = {};
    struct Interface {
        int number = 0;
        // The ids the HID interface reports; the device's own when unset (a "wrong id" device
        // sets them).
        std::optional<std::uint16_t> vendorId;
        std::optional<std::uint16_t> productId;
    };
    std::vector<Interface> hidInterfaces{{0, {}, {}}, {1, {}, {}}};
};

// One HID interface of a simulated device. Stays valid (with its script and records) for the
// life of the SimulatedUsb, across unplug and replug.
class SimulatedHidInterface {
public:
    // Runs for every output report the interface accepts, after recording it, on the writer's
    // thread and with no lock held: it may call sendInput, sendInputAfter, and SimulatedUsb's
    // unplug.
    using Script = std::function<void(SimulatedHidInterface& device, const HidReport& output)>;

    int number() const { return number_; }
    const HidInterfaceInfo& info() const { return info_; }

    void setScript(Script script);

    // To every queue of every open HidDevice of this interface, now.
    void sendInput(const HidReport& report);
    // The same, once the clock has advanced by delay.
    void sendInputAfter(const HidReport& report, std::chrono::microseconds delay);
    std::size_t pendingInputCount() const;

    // Faults.
    void setSilent(bool silent);                 // the script is not run: nothing answers
    void failWrites(IoReturn code, int count = -1);  // the next count writes (-1: all) answer
                                                 // code and are neither recorded nor answered
    void failOpen(IoReturn code);                // openHid answers code; Success clears it
    void unplugOnWrite(int nth = 1);             // the nth write from now is accepted and
                                                 // recorded, then the device is unplugged

    std::vector<HidReport> writes() const;
    std::size_t writeCount() const;
    void clearWrites();
    // Where each recorded write (in the order of writes()) was made: on the application
    // object's thread or not, and for those that were, the writer's callers.
    struct WriteOrigin {
        bool interfaceThread = false;
        std::vector<std::string> callers;
    };
    std::vector<WriteOrigin> writeOrigins() const;
    int openCount() const;       // successful opens so far
    int openSessions() const;    // HidDevices open now

private:
    friend class SimulatedUsb;
    friend class SimulatedHidSession;
    SimulatedHidInterface(SimulatedUsb& usb, int deviceId, int number, HidInterfaceInfo info);

    IoReturn write(const HidReport& report);
    void deliverDue();
    void closeAllSessions();

    SimulatedUsb& usb_;
    const int deviceId_;
    const int number_;
    HidInterfaceInfo info_;

    mutable std::mutex mutex_;
    // Held while due reports are taken and handed to the queues: a poll on one thread then
    // finds what came due, in order, even while another thread delivers it.
    std::mutex deliveryMutex_;
    Script script_;
    bool silent_ = false;
    IoReturn writeFault_ = IoReturn::Success;
    int writeFaultCount_ = 0;
    IoReturn openFault_ = IoReturn::Success;
    int unplugCountdown_ = 0;
    std::vector<HidReport> writes_;
    std::vector<WriteOrigin> origins_;
    int openCount_ = 0;
    std::vector<std::weak_ptr<SimulatedHidSession>> sessions_;
    struct Pending {
        std::int64_t dueMicros;
        std::uint64_t order;
        HidReport report;
    };
    std::vector<Pending> pending_;
    std::uint64_t pendingOrder_ = 0;
};

class SimulatedUsb final : public UsbRegistry {
public:
    using DeviceId = int;

    SimulatedUsb();
    ~SimulatedUsb() override;

    // Attaches a device and reports its arrival. Ids count from 1.
    DeviceId plug(const SimulatedDeviceSpec& spec);
    // Detaches it: its open HidDevices go dead (writes answer NoDevice, queues close), then
    // the removal is reported. Unplugging an unplugged device does nothing.
    void unplug(DeviceId id);
    // Attaches the same device again (same id, interfaces, scripts and records).
    void replug(DeviceId id);
    bool isPlugged(DeviceId id) const;

    // The interface with that number; a programming error when the device has none.
    SimulatedHidInterface& hid(DeviceId id, int interfaceNumber);

    void setNotificationsDeferred(bool deferred);
    std::size_t deliverNotifications();   // returns how many events were delivered
    std::size_t pendingNotifications() const;

    void setClock(std::function<std::int64_t()> nowMicros);  // empty: platform::Clock again
    std::int64_t nowMicros() const;
    void deliverDueInput();

    std::size_t watchCount() const;

    // UsbRegistry
    std::vector<UsbDeviceInfo> devices(const UsbMatch& match) override;
    std::vector<HidInterfaceInfo> hidInterfaces(std::uint16_t vendorId) override;
    std::optional<HidInterfaceInfo> findHidInterface(std::uint16_t vendorId, std::uint16_t productId,
                                                     int interfaceNumber) override;
    HidOpenResult openHid(const HidInterfaceInfo& interface) override;
    WatchId addWatch(const UsbMatch& match, UsbEvent event, Callback callback) override;
    void removeWatch(WatchId id) override;

private:
    friend class SimulatedHidInterface;
    struct Device {
        SimulatedDeviceSpec spec;
        UsbDeviceInfo info;
        bool plugged = false;
        std::vector<std::shared_ptr<SimulatedHidInterface>> interfaces;
    };
    struct Watch {
        UsbMatch match;
        UsbEvent event;
        Callback callback;
    };
    struct Notification {
        UsbEvent event;
        UsbDeviceInfo device;
    };

    void notify(UsbEvent event, const UsbDeviceInfo& device);
    void deliver(const Notification& n);
    std::shared_ptr<SimulatedHidInterface> interfaceForNode(const std::string& node) const;

    mutable std::recursive_mutex mutex_;
    std::map<DeviceId, Device> devices_;
    DeviceId nextId_ = 1;
    std::map<WatchId, std::shared_ptr<Watch>> watches_;
    WatchId nextWatch_ = 1;
    bool deferred_ = false;
    std::vector<Notification> queued_;
    std::function<std::int64_t()> clock_;
};

} // namespace platform::testing
