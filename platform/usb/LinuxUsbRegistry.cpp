/*
 * Finds USB devices and hidraw nodes through libudev, opens the nodes, and tells watchers about
 * arrivals and removals. Adding a watch sets up the udev monitor; a socket notifier on the
 * application's thread then drains it through dispatchPendingEvents(), where receive() turns each
 * message into an event and dispatch() calls the matching watches. Arrival times recorded on the
 * way let findHidInterface() and openHid() keep trying for a while, since a device's nodes and
 * permissions appear later than the device. Without arrival events those two do not wait. Two
 * mutexes divide the state: one for libudev objects, one for watches and device records.
 */
#include "platform/usb/LinuxUsbRegistry.h"
#include "platform/usb/UdevPropertyText.h"

#include "platform/foundation/Log.h"
#include "platform/usb/LinuxHidDevice.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

using udevtext::parseHex16;
using udevtext::parseHidId;
using udevtext::parseProductProperty;

using SteadyTime = std::chrono::steady_clock::time_point;
constexpr auto kRetryPause = std::chrono::milliseconds(20);

// libudev returns null for a missing value, and a std::string must not be built from null.
std::string text(const char* s) { return s ? std::string(s) : std::string(); }

// A missing or malformed attribute gives 0; callers take vendor 0 together with product 0 as "no
// ids".
std::uint16_t hexAttribute(udev_device* d, const char* name)
{
    return parseHex16(text(udev_device_get_sysattr_value(d, name))).value_or(0);
}

UsbDeviceInfo readUsbDevice(udev_device* d)
{
    UsbDeviceInfo info;
    info.vendorId = hexAttribute(d, "idVendor");
    info.productId = hexAttribute(d, "idProduct");
    info.bcdDevice = hexAttribute(d, "bcdDevice");
    // On a removal event the sysfs files may be gone while the event still carries PRODUCT, so the
    // ids come from there.
    if (info.vendorId == 0 && info.productId == 0)
        parseProductProperty(text(udev_device_get_property_value(d, "PRODUCT")), info);
    info.manufacturer = text(udev_device_get_sysattr_value(d, "manufacturer"));
    info.product = text(udev_device_get_sysattr_value(d, "product"));
    info.serial = text(udev_device_get_sysattr_value(d, "serial"));
    info.location = text(udev_device_get_sysname(d));
    // The sysfs path is the key under which known_ finds the device again when it is removed.
    info.identity = text(udev_device_get_syspath(d));
    return info;
}

// One deleter serves the four libudev types by overload; unique_ptr does not call it for a null
// pointer.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_monitor* m) const { udev_monitor_unref(m); }
};
template <class T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

} // namespace

// Lock order is udevMutex_ before stateMutex_, as receive() nests them. Taking them the other way
// round could deadlock.
struct LinuxUsbRegistry::Impl {
    struct Watch {
        UsbMatch match;
        UsbEvent event;
        Callback callback;
    };

    // libudev objects are not thread-safe: every use of udev_ and monitor_ holds udevMutex_.
    std::mutex udevMutex_;
    // Declared before monitor_, so the monitor is released first.
    UdevPtr<udev> udev_{udev_new()};
    UdevPtr<udev_monitor> monitor_;
    // Set after a failed setup, so later registrations neither try again nor repeat the warning.
    bool monitorFailed_ = false;
    // Lets just one caller install the notifier, even when several threads add watches at once.
    std::atomic<bool> notifierRequested_{false};
    // Becomes null by itself if the application object deletes the notifier first.
    QPointer<QSocketNotifier> notifier_;

    std::mutex stateMutex_;
    // Shared ownership keeps a callback alive while dispatch() runs it, even if its watch is
    // removed meanwhile.
    std::map<WatchId, std::shared_ptr<Watch>> watches_;
    WatchId nextWatch_ = 1;
    // Filled by devices() and by arrivals, so that a removal can still report the names and serial
    // that sysfs no longer has.
    std::map<std::string, UsbDeviceInfo> known_;                       // by sysfs path
    // Latest arrival for each vendor and product pair. Entries stay after a removal; they simply
    // become too old to count as settling.
    std::map<std::pair<std::uint16_t, std::uint16_t>, SteadyTime> arrivals_;

    void remember(const UsbDeviceInfo& info)
    {
        std::lock_guard lock(stateMutex_);
        known_[info.identity] = info;
    }

    // True while less than settleTime has passed since the last recorded arrival of this pair.
    // until is written only when there was such an arrival, so callers may use it only after a
    // true result.
    bool settling(std::uint16_t vendor, std::uint16_t product, SteadyTime& until)
    {
        std::lock_guard lock(stateMutex_);
        auto it = arrivals_.find({vendor, product});
        if (it == arrivals_.end())
            return false;
        until = it->second + settleTime;
        return std::chrono::steady_clock::now() < until;
    }

    // Every device the matches set on a new enumeration select, each given to visit, under
    // the udev lock; nothing when udev or the enumeration is missing.
    template <class AddMatches, class Visit>
    void scanDevices(AddMatches addMatches, Visit visit)
    {
        // Held while visit runs, and the mutex is not recursive: a visitor must not call anything
        // that takes it again.
        std::lock_guard lock(udevMutex_);
        if (!udev_)
            return;
        UdevPtr<udev_enumerate> e(udev_enumerate_new(udev_.get()));
        if (!e)
            return;
        addMatches(e.get());
        udev_enumerate_scan_devices(e.get());
        udev_list_entry* entry;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e.get()))
        {
            // The device may vanish between the scan and this lookup; it is then skipped.
            UdevPtr<udev_device> d(udev_device_new_from_syspath(udev_.get(), udev_list_entry_get_name(entry)));
            if (d)
                visit(d.get());
        }
    }

    std::vector<UsbDeviceInfo> enumerateUsb(const UsbMatch& match)
    {
        std::vector<UsbDeviceInfo> found;
        scanDevices(
            [&](udev_enumerate* e) {
                // The sysfs attributes are compared as text, four lower-case hex digits, so the
                // leading zeros matter: 0x501 has to be asked for as "0501".
                char vendor[8], product[8];
                std::snprintf(vendor, sizeof vendor, "%04x", match.vendorId);
                std::snprintf(product, sizeof product, "%04x", match.productId);
                udev_enumerate_add_match_subsystem(e, "usb");
                udev_enumerate_add_match_property(e, "DEVTYPE", "usb_device");
                udev_enumerate_add_match_sysattr(e, "idVendor", vendor);
                udev_enumerate_add_match_sysattr(e, "idProduct", product);
            },
            [&](udev_device* d) {
                UsbDeviceInfo info = readUsbDevice(d);
                if (match.matches(info))
                    found.push_back(std::move(info));
            });
        return found;
    }

    std::vector<HidInterfaceInfo> enumerateHid(std::uint16_t vendorId)
    {
        std::vector<HidInterfaceInfo> found;
        scanDevices([](udev_enumerate* e) { udev_enumerate_add_match_subsystem(e, "hidraw"); },
                    [&](udev_device* d) {
                        if (auto info = readHidraw(d); info && info->vendorId == vendorId)
                            found.push_back(std::move(*info));
                    });
        // Gives an order that does not depend on the scan: interfaces of one device stand
        // together, by interface number and then by node.
        std::sort(found.begin(), found.end(), [](const HidInterfaceInfo& a, const HidInterfaceInfo& b) {
            return std::tie(a.deviceIdentity, a.interfaceNumber, a.node)
                   < std::tie(b.deviceIdentity, b.interfaceNumber, b.node);
        });
        return found;
    }

    // The walk hidraw -> hid -> usb_interface -> usb_device. Parents belong to d.
    static std::optional<HidInterfaceInfo> readHidraw(udev_device* d)
    {
        const char* node = udev_device_get_devnode(d);
        if (!node)
            return std::nullopt;
        HidInterfaceInfo info;
        info.node = node;
        udev_device* hid = udev_device_get_parent_with_subsystem_devtype(d, "hid", nullptr);
        udev_device* interface = udev_device_get_parent_with_subsystem_devtype(d, "usb", "usb_interface");
        udev_device* device = udev_device_get_parent_with_subsystem_devtype(d, "usb", "usb_device");
        // The ids come from the HID parent if possible. The USB device's attributes are the second
        // choice, and a node with neither is left out.
        bool ids = hid && parseHidId(text(udev_device_get_property_value(hid, "HID_ID")), info.vendorId,
                                     info.productId);
        if (!ids && device) {
            info.vendorId = hexAttribute(device, "idVendor");
            info.productId = hexAttribute(device, "idProduct");
            ids = info.vendorId != 0 || info.productId != 0;
        }
        if (!ids)
            return std::nullopt;
        if (interface) {
            // sysfs gives this number in hexadecimal, so "0a" is interface 10.
            if (auto n = parseHex16(text(udev_device_get_sysattr_value(interface, "bInterfaceNumber"))))
                info.interfaceNumber = *n;
        }
        // A number that is still negative was not found on the USB interface; the physical path of
        // the HID device is then tried.
        if (info.interfaceNumber < 0 && hid)
            info.interfaceNumber = interfaceNumberFromHidPhys(text(udev_device_get_property_value(hid, "HID_PHYS")));
        if (device) {
            info.manufacturer = text(udev_device_get_sysattr_value(device, "manufacturer"));
            info.deviceIdentity = text(udev_device_get_syspath(device));
        }
        return info;
    }

    void ensureMonitor(LinuxUsbRegistry* owner)
    {
        int fd;
        {
            std::lock_guard lock(udevMutex_);
            if (!monitor_ && !monitorFailed_) {
                if (udev_)
                    monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), "udev"));
                // The tests stop at the first failure, so a null monitor never reaches the calls
                // after it.
                if (!monitor_
                    || udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "usb", "usb_device") < 0
                    || udev_monitor_enable_receiving(monitor_.get()) < 0) {
                    monitor_.reset();
                    monitorFailed_ = true;
                    log::warning("USB: no udev monitor; device arrival and removal will not be seen");
                }
            }
            if (!monitor_ || notifierRequested_)
                return;
            fd = udev_monitor_get_fd(monitor_.get());
        }
        // The monitor is read on the main thread; without an application object yet, a later
        // registration tries again.
        auto* app = QCoreApplication::instance();
        // The application is tested first, so that a call made before it exists does not use up
        // the flag.
        if (!app || notifierRequested_.exchange(true))
            return;
        auto install = [this, owner, fd, app] {
            auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, app);
            QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                             [owner] { owner->dispatchPendingEvents(); });
            notifier_ = notifier;
        };
        // A socket notifier has to be created on the thread whose event loop serves it. Other
        // threads therefore queue the installation to the application's thread.
        if (QThread::currentThread() == app->thread())
            install();
        else
            QMetaObject::invokeMethod(app, install, Qt::QueuedConnection);
    }

    struct Event {
        UsbEvent kind;
        UsbDeviceInfo device;
    };

    // Reads one event from the monitor; false when none is waiting.
    bool receive(std::optional<Event>& event)
    {
        // A true result with an empty event means that a message was read but is of no interest,
        // such as another action or an interface; the caller goes on reading.
        event.reset();
        std::lock_guard lock(udevMutex_);
        if (!monitor_)
            return false;
        UdevPtr<udev_device> d(udev_monitor_receive_device(monitor_.get()));
        if (!d)
            return false;
        const std::string action = text(udev_device_get_action(d.get()));
        const std::string devtype = text(udev_device_get_devtype(d.get()));
        if (devtype != "usb_device")
            return true;
        if (action == "add") {
            UsbDeviceInfo info = readUsbDevice(d.get());
            event = Event{UsbEvent::Arrival, info};
        } else if (action == "remove") {
            const std::string syspath = text(udev_device_get_syspath(d.get()));
            UsbDeviceInfo info;
            bool found = false;
            {
                std::lock_guard state(stateMutex_);
                if (auto it = known_.find(syspath); it != known_.end()) {
                    info = it->second;
                    // Erased here because the same sysfs path may later belong to a different
                    // device.
                    known_.erase(it);
                    found = true;
                }
            }
            if (!found) {
                // Sysfs attributes are gone by now: the event's own properties tell the ids.
                info = readUsbDevice(d.get());
                if (info.vendorId == 0 && info.productId == 0)
                    parseProductProperty(text(udev_device_get_property_value(d.get(), "PRODUCT")), info);
            }
            event = Event{UsbEvent::Removal, info};
        }
        return true;
    }

    // Picks the watches under the lock but calls them without it, so a callback may add or remove
    // watches. One added during the round does not get this event.
    void dispatch(const Event& e)
    {
        std::vector<std::pair<WatchId, std::shared_ptr<Watch>>> targets;
        {
            std::lock_guard lock(stateMutex_);
            if (e.kind == UsbEvent::Arrival) {
                known_[e.device.identity] = e.device;
                // Recorded before the callbacks run, so a callback that opens the new device
                // already gets the settling retries.
                arrivals_[{e.device.vendorId, e.device.productId}] = std::chrono::steady_clock::now();
            }
            for (auto& [id, w] : watches_)
                if (w->event == e.kind && w->match.matches(e.device))
                    targets.emplace_back(id, w);
        }
        for (auto& [id, w] : targets) {
            {
                std::lock_guard lock(stateMutex_);
                // An earlier callback of this round may have removed this watch; it must not be
                // called then.
                if (!watches_.count(id))
                    continue;
            }
            w->callback(e.device);
        }
    }
};

LinuxUsbRegistry::LinuxUsbRegistry() : impl_(std::make_unique<Impl>())
{
    // The object stays usable: scans come back empty and the monitor setup fails with a warning.
    if (!impl_->udev_)
        log::error("USB: no udev context; no USB device will be found");
}

LinuxUsbRegistry::~LinuxUsbRegistry()
{
    if (impl_->notifier_) {
        // Only when the application still runs; it owns the notifier otherwise.
        impl_->notifier_->setEnabled(false);
        delete impl_->notifier_.data();
    }
}

std::vector<UsbDeviceInfo> LinuxUsbRegistry::devices(const UsbMatch& match)
{
    auto found = impl_->enumerateUsb(match);
    // Devices plugged in before the monitor started send no arrival event; remembering them here
    // lets their removal be reported in full.
    for (const auto& d : found)
        impl_->remember(d);
    return found;
}

std::vector<HidInterfaceInfo> LinuxUsbRegistry::hidInterfaces(std::uint16_t vendorId)
{
    return impl_->enumerateHid(vendorId);
}

// Scans at least once, then repeats while the device is settling and still present. This blocks
// the calling thread, for up to about settleTime after an arrival.
std::optional<HidInterfaceInfo> LinuxUsbRegistry::findHidInterface(std::uint16_t vendorId, std::uint16_t productId,
                                                                   int interfaceNumber)
{
    for (;;) {
        for (auto& i : impl_->enumerateHid(vendorId))
            if (i.productId == productId && i.interfaceNumber == interfaceNumber)
                return i;
        SteadyTime until;
        if (!impl_->settling(vendorId, productId, until) || !isPresent({vendorId, productId}))
            return std::nullopt;
        // Sleeps no longer than the time left: with 5 ms to go it waits 5 ms, not 20, and then
        // scans once more. A negative rest returns at once.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            kRetryPause, until - std::chrono::steady_clock::now()));
    }
}

HidOpenResult LinuxUsbRegistry::openHid(const HidInterfaceInfo& interface)
{
    if (interface.node.empty())
        return {IoReturn::NoDevice, nullptr};
    int fd;
    for (;;) {
        fd = ::open(interface.node.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (fd >= 0)
            break;
        const int error = errno;
        if (error == EINTR)
            continue;
        SteadyTime until;
        // Right after an arrival the node or its permissions may still be on the way.
        if ((error == ENOENT || error == EACCES || error == EPERM)
            && impl_->settling(interface.vendorId, interface.productId, until)) {
            std::this_thread::sleep_for(kRetryPause);
            continue;
        }
        if (error == EACCES || error == EPERM)
            log::warning("HID: no permission to open " + interface.node
                         + " (is the udev rule for the device installed?)");
        return {ioReturnFromErrno(error), nullptr};
    }
    // The node name may come from an older scan, so the open descriptor itself is asked which
    // device it belongs to.
    hidraw_devinfo raw{};
    if (::ioctl(fd, HIDIOCGRAWINFO, &raw) < 0) {
        const int error = errno;
        ::close(fd);
        return {ioReturnFromErrno(error), nullptr};
    }
    // The kernel structure holds signed 16-bit ids. Without the cast, 0x9ABC would compare as
    // -25924 and never match.
    if (static_cast<std::uint16_t>(raw.vendor) != interface.vendorId
        || static_cast<std::uint16_t>(raw.product) != interface.productId) {
        // The node was renumbered and belongs to another device now.
        ::close(fd);
        return {IoReturn::NoDevice, nullptr};
    }
    // The device object owns fd from here on, so the failure return below needs no close: dropping
    // the object does it.
    auto device = std::make_shared<LinuxHidDevice>(fd, interface);
    if (!device->isOpen())
        return {IoReturn::NoResources, nullptr};
    return {IoReturn::Success, device};
}

UsbRegistry::WatchId LinuxUsbRegistry::addWatch(const UsbMatch& match, UsbEvent event, Callback callback)
{
    // Called before stateMutex_ is taken, because it locks udevMutex_ and would otherwise reverse
    // the lock order.
    impl_->ensureMonitor(this);
    std::lock_guard lock(impl_->stateMutex_);
    const WatchId id = impl_->nextWatch_++;
    impl_->watches_.emplace(id, std::make_shared<Impl::Watch>(Impl::Watch{match, event, std::move(callback)}));
    return id;
}

// Does not wait for a callback already running on another thread. An unknown id changes nothing.
void LinuxUsbRegistry::removeWatch(WatchId id)
{
    std::lock_guard lock(impl_->stateMutex_);
    impl_->watches_.erase(id);
}

int LinuxUsbRegistry::dispatchPendingEvents()
{
    int count = 0;
    std::optional<Impl::Event> event;
    while (impl_->receive(event)) {
        // Messages without an event are not counted, so the result is the number of arrivals and
        // removals dispatched.
        if (!event)
            continue;
        ++count;
        impl_->dispatch(*event);
    }
    return count;
}

} // namespace platform
