/*
 * Turns the registry's per-device callbacks into iterator deliveries, and files the records by
 * observer so that they can be switched off later. A registration first adds a registry watch,
 * then builds a record carrying the watch id and stores it under the observer's address written as
 * text. An event travels from the watch's callback through a weak pointer to the record, which
 * runs the invocation unless it was marked removed. The lists here own the records, and one mutex
 * guards them together with the kept event poster.
 */
#include "platform/usb/ZQIOServiceMatchingServer.h"

#include "platform/foundation/Services.h"
#include "platform/input/EventPoster.h"
#include "platform/usb/UsbRegistry.h"

#include <cstdio>

namespace platform {

std::shared_ptr<ZQIOServiceMatchingRecord> ZQIOServiceMatchingRecord::recordWithInvocationIterator(
    Invocation invocation, platform::UsbRegistry::WatchId watch)
{
    return std::make_shared<ZQIOServiceMatchingRecord>(std::move(invocation), watch);
}

ZQIOServiceMatchingRecord::ZQIOServiceMatchingRecord(Invocation invocation,
                                                     platform::UsbRegistry::WatchId watch)
    : invocation_(std::move(invocation)), watch_(watch)
{
}

void ZQIOServiceMatchingRecord::deliver(const platform::UsbDeviceInfo& device) const
{
    // Calling an empty std::function would throw, so a record without an invocation drops the
    // event just as a removed one does.
    if (isRemoved() || !invocation_)
        return;
    // The iterator holds a copy of this one device and lives only for the call, so an invocation
    // must not keep a reference to it.
    ZQIOServiceIterator iterator({device});
    invocation_(iterator);
}

ZQIOServiceMatchingServer& ZQIOServiceMatchingServer::defaultServer()
{
    // No destructor runs for it at exit, so code that runs during static destruction can still
    // reach the server.
    static ZQIOServiceMatchingServer* server = new ZQIOServiceMatchingServer;   // never freed
    return *server;
}

platform::UsbMatch ZQIOServiceMatchingServer::matchingDictionaryForUSBDeviceWithVenderIDProductID(
    std::uint16_t vendorId, std::uint16_t productId)
{
    return platform::UsbMatch{vendorId, productId};
}

bool ZQIOServiceMatchingServer::matchUSBDeviceWithVenderIDProductID(std::uint16_t vendorId,
                                                                    std::uint16_t productId)
{
    return platform::Services::get<platform::UsbRegistry>().isPresent({vendorId, productId});
}

ZQIOServiceIterator ZQIOServiceMatchingServer::createUSBDevicesWithVenderIDProductID(
    std::uint16_t vendorId, std::uint16_t productId)
{
    // The iterator walks a list taken at this call; devices that come or go later do not change
    // it.
    return ZQIOServiceIterator(
        platform::Services::get<platform::UsbRegistry>().devices({vendorId, productId}));
}

std::shared_ptr<ZQIOServiceMatchingRecord> ZQIOServiceMatchingServer::registerWatch(
    const platform::UsbMatch& match, platform::UsbEvent event, Invocation invocation)
{
    // The watch's callback reaches the record through a slot filled once the registry has
    // answered the watch id; events before that cannot come (they run on this thread).
    auto slot = std::make_shared<std::weak_ptr<ZQIOServiceMatchingRecord>>();
    auto& registry = platform::Services::get<platform::UsbRegistry>();
    const auto watch = registry.addWatch(match, event, [slot](const platform::UsbDeviceInfo& device) {
        // The weak pointer keeps the watch from owning the record: once the lists let go of it,
        // lock() fails and the event is ignored.
        if (auto record = slot->lock())
            record->deliver(device);
    });
    auto record = ZQIOServiceMatchingRecord::recordWithInvocationIterator(std::move(invocation), watch);
    *slot = record;
    return record;
}

int ZQIOServiceMatchingServer::addServiceDidAddObserverSelectorMacthing(
    const void* observer, Invocation invocation, const platform::UsbMatch& match)
{
    // The watch comes before the presence test. In the reverse order, a device attached between
    // the two would count as absent in the answer and as already present for the watch, and so go
    // unnoticed.
    auto record = registerWatch(match, platform::UsbEvent::Arrival, std::move(invocation));
    // What is attached now arms the notification and is not reported.
    const bool attached = platform::Services::get<platform::UsbRegistry>().isPresent(match);
    // Locked only after the registry calls, so the mutex is not held while the registry works.
    std::lock_guard lock(mutex_);
    // Duplicates are not merged: the same observer and match registered twice leave two records,
    // and one arrival runs both invocations.
    registryForServiceDidAddNotification_[observerKey(observer)].push_back(std::move(record));
    return attached ? kDeviceAttached : kNoDeviceAttached;
}

void ZQIOServiceMatchingServer::addServiceDidRemoveObserverSelectorMacthing(
    const void* observer, Invocation invocation, const platform::UsbMatch& match)
{
    auto record = registerWatch(match, platform::UsbEvent::Removal, std::move(invocation));
    std::lock_guard lock(mutex_);
    registryForServiceDidRemoveNotification_[observerKey(observer)].push_back(std::move(record));
}

void ZQIOServiceMatchingServer::removeObserver(const void* observer)
{
    std::lock_guard lock(mutex_);
    const std::string key = observerKey(observer);
    // An observer may have registered for arrivals, removals, both or neither; a map without its
    // key is passed over.
    for (auto* registry : {&registryForServiceDidAddNotification_, &registryForServiceDidRemoveNotification_}) {
        auto it = registry->find(key);
        if (it == registry->end())
            continue;
        for (auto& record : it->second) {
            // removedRecords_ keeps the record alive, so the watch's callback can still lock it;
            // this flag is what stops the invocation.
            record->markRemoved();
            removedRecords_.push_back(record);
        }
        // Erased only after the loop, because this destroys the list being walked. An observer
        // that registers again starts with a new list.
        registry->erase(it);
    }
}

std::size_t ZQIOServiceMatchingServer::arrivalRegistrations(const void* observer) const
{
    std::lock_guard lock(mutex_);
    // Uses find because operator[] would insert an empty list for an unknown observer. Removed
    // records are not counted, so the answer is 0 after removeObserver().
    auto it = registryForServiceDidAddNotification_.find(observerKey(observer));
    return it == registryForServiceDidAddNotification_.end() ? 0 : it->second.size();
}

std::size_t ZQIOServiceMatchingServer::removalRegistrations(const void* observer) const
{
    std::lock_guard lock(mutex_);
    auto it = registryForServiceDidRemoveNotification_.find(observerKey(observer));
    return it == registryForServiceDidRemoveNotification_.end() ? 0 : it->second.size();
}

int ZQIOServiceMatchingServer::pidOfHIDIOService(const platform::HidInterfaceInfo& s) { return s.productId; }
int ZQIOServiceMatchingServer::vidOfHIDIOService(const platform::HidInterfaceInfo& s) { return s.vendorId; }
std::string ZQIOServiceMatchingServer::vendorNameOfHIDIOService(const platform::HidInterfaceInfo& s)
{
    return s.manufacturer;
}
int ZQIOServiceMatchingServer::interfaceNumberOfHIDIOService(const platform::HidInterfaceInfo& s)
{
    // Folds every negative number into -1, the one value for unknown; 0 is a valid interface
    // number and passes through.
    return s.interfaceNumber < 0 ? -1 : s.interfaceNumber;
}
int ZQIOServiceMatchingServer::pidOfUSBIOService(const platform::UsbDeviceInfo& s) { return s.productId; }
int ZQIOServiceMatchingServer::vidOfUSBIOService(const platform::UsbDeviceInfo& s) { return s.vendorId; }
std::string ZQIOServiceMatchingServer::vendorNameOfUSBIOService(const platform::UsbDeviceInfo& s)
{
    return s.manufacturer;
}

platform::EventPoster* ZQIOServiceMatchingServer::serviceConnection()
{
    std::lock_guard lock(mutex_);
    if (!serviceConnection_) {
        auto& poster = platform::Services::get<platform::EventPoster>();
        // Connection is tested only until a poster is kept; later calls return the kept pointer
        // without asking again. The pointer is borrowed, so resetServiceConnection() must be
        // called when the poster is swapped.
        if (poster.isConnected())
            serviceConnection_ = &poster;
    }
    return serviceConnection_;
}

void ZQIOServiceMatchingServer::resetServiceConnection()
{
    std::lock_guard lock(mutex_);
    serviceConnection_ = nullptr;
}

void ZQIOServiceMatchingServer::reset()
{
    std::lock_guard lock(mutex_);
    for (auto* registry : {&registryForServiceDidAddNotification_, &registryForServiceDidRemoveNotification_}) {
        // A callback that has already locked its record keeps it alive past the clear below, so
        // the mark is needed to stop a delivery that has not begun.
        for (auto& [key, records] : *registry)
            for (auto& record : records)
                record->markRemoved();
        registry->clear();
    }
    for (auto& record : removedRecords_)
        record->markRemoved();
    removedRecords_.clear();
}

// An observer is known by its address alone. It must be removed before it is destroyed, or a new
// object at the same address would share its key and its registrations.
std::string ZQIOServiceMatchingServer::observerKey(const void* observer)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", observer);
    return text;
}

} // namespace platform
