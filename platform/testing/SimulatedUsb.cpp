/*
 * Plays USB devices with HID interfaces in memory. plug() builds a device and its interfaces,
 * replug() and unplug() change its state and notify the watches, and openHid() turns a listed
 * interface into a session. A report written to a session reaches its interface, which records it
 * and runs the script; input goes the other way, from sendInput() or the delayed list through the
 * sessions into their queues. Scripts and watch callbacks run after the mutexes of the interface
 * and the registry are released, because they may call back in.
 */
#include "platform/testing/SimulatedUsb.h"

#include "platform/testing/CallerStack.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/ProgrammingError.h"

#include <algorithm>
#include <atomic>

namespace platform::testing {

// One open HidDevice of a simulated interface.
class SimulatedHidSession final : public HidDevice {
public:
    explicit SimulatedHidSession(std::shared_ptr<SimulatedHidInterface> interface)
        : interface_(std::move(interface)), info_(interface_->info())
    {
    }
    ~SimulatedHidSession() override { close(); }

    const HidInterfaceInfo& info() const override { return info_; }

    IoReturn write(const std::uint8_t* report64) override
    {
        if (!report64)
            return IoReturn::BadArgument;
        // Checked before open_, because an unplug clears open_ as well: the caller then gets
        // NoDevice, and NotOpen is left for a plain close.
        if (gone_.load())
            return IoReturn::NoDevice;
        if (!open_.load())
            return IoReturn::NotOpen;
        HidReport report;
        std::copy(report64, report64 + kHidReportSize, report.begin());
        // mutex_ is not held here: a script run by this write may send input, which comes back
        // through push() and takes it.
        return interface_->write(report);
    }

    std::shared_ptr<HidReportQueue> createQueue(std::size_t depth) override
    {
        std::weak_ptr<SimulatedHidInterface> weak = interface_;
        auto queue = std::make_shared<HidReportQueue>(depth, [weak] {
            if (auto i = weak.lock())
                i->deliverDue();
        });
        std::lock_guard lock(mutex_);
        // Tested under mutex_, as shutDown() clears open_ under it: the queue is either listed in
        // time to be closed there or closed here.
        if (!open_.load())
            queue->close();
        else
            queues_.push_back(queue);
        return queue;
    }

    void close() override { shutDown(false); }
    bool isOpen() const override { return open_.load(); }

    void push(const HidReport& report)
    {
        std::lock_guard lock(mutex_);
        if (!open_.load())
            return;
        std::erase_if(queues_, [](const std::weak_ptr<HidReportQueue>& q) { return q.expired(); });
        for (auto& weak : queues_)
            if (auto q = weak.lock())
                q->push(report);
    }

    // gone marks an unplug and stays set. Nothing sets open_ again, so after a replug a new
    // session is needed.
    void shutDown(bool gone)
    {
        std::lock_guard lock(mutex_);
        if (gone)
            gone_.store(true);
        open_.store(false);
        for (auto& weak : queues_)
            if (auto q = weak.lock())
                q->close();
        queues_.clear();
    }

private:
    const std::shared_ptr<SimulatedHidInterface> interface_;
    const HidInterfaceInfo info_;
    std::mutex mutex_;
    std::atomic<bool> open_{true};
    std::atomic<bool> gone_{false};
    std::vector<std::weak_ptr<HidReportQueue>> queues_;
};

// ---- SimulatedHidInterface --------------------------------------------------------------

SimulatedHidInterface::SimulatedHidInterface(SimulatedUsb& usb, int deviceId, int number, HidInterfaceInfo info)
    : usb_(usb), deviceId_(deviceId), number_(number), info_(std::move(info))
{
}

void SimulatedHidInterface::setScript(Script script)
{
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
}

// The sessions are kept alive by the copies and pushed to after the lock is released. With no
// session open, the report is lost.
void SimulatedHidInterface::sendInput(const HidReport& report)
{
    std::vector<std::shared_ptr<SimulatedHidSession>> sessions;
    {
        std::lock_guard lock(mutex_);
        for (auto& weak : sessions_)
            if (auto s = weak.lock())
                sessions.push_back(std::move(s));
    }
    for (auto& s : sessions)
        s->push(report);
}

void SimulatedHidInterface::sendInputAfter(const HidReport& report, std::chrono::microseconds delay)
{
    const std::int64_t due = usb_.nowMicros() + delay.count();
    std::lock_guard lock(mutex_);
    pending_.push_back({due, pendingOrder_++, report});
}

std::size_t SimulatedHidInterface::pendingInputCount() const
{
    std::lock_guard lock(mutex_);
    return pending_.size();
}

void SimulatedHidInterface::deliverDue()
{
    // Lets one thread at a time deliver, so that a batch taken later cannot overtake an earlier
    // one on its way to the queues.
    std::lock_guard delivering(deliveryMutex_);
    const std::int64_t now = usb_.nowMicros();
    std::vector<Pending> due;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty())
            return;
        auto split = std::stable_partition(pending_.begin(), pending_.end(),
                                           [now](const Pending& p) { return p.dueMicros > now; });
        due.assign(split, pending_.end());
        pending_.erase(split, pending_.end());
    }
    // By due time, then by order of asking: an input asked for at 0 with a delay of 300 comes
    // after one asked for at 100 with a delay of 100, since 200 is before 300.
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        return a.dueMicros != b.dueMicros ? a.dueMicros < b.dueMicros : a.order < b.order;
    });
    for (const auto& p : due)
        sendInput(p.report);
}

void SimulatedHidInterface::setSilent(bool silent)
{
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

void SimulatedHidInterface::failWrites(IoReturn code, int count)
{
    std::lock_guard lock(mutex_);
    writeFault_ = code;
    // Success clears the fault. A count of 2 fails the next two writes and lets the third through;
    // a negative count is not counted down, so the fault holds until it is changed.
    writeFaultCount_ = code == IoReturn::Success ? 0 : count;
}

void SimulatedHidInterface::failOpen(IoReturn code)
{
    std::lock_guard lock(mutex_);
    openFault_ = code;
}

void SimulatedHidInterface::unplugOnWrite(int nth)
{
    std::lock_guard lock(mutex_);
    // 0 or less disarms it. With nth = 2 the first write takes it to 1 and the second to 0, which
    // unplugs; writes that failWrites() turns away do not count.
    unplugCountdown_ = std::max(nth, 0);
}

std::vector<HidReport> SimulatedHidInterface::writes() const
{
    std::lock_guard lock(mutex_);
    return writes_;
}

std::size_t SimulatedHidInterface::writeCount() const
{
    std::lock_guard lock(mutex_);
    return writes_.size();
}

void SimulatedHidInterface::clearWrites()
{
    std::lock_guard lock(mutex_);
    // Cleared together, because an entry of one list belongs to the entry at the same index of the
    // other.
    writes_.clear();
    origins_.clear();
}

std::vector<SimulatedHidInterface::WriteOrigin> SimulatedHidInterface::writeOrigins() const
{
    std::lock_guard lock(mutex_);
    return origins_;
}

int SimulatedHidInterface::openCount() const
{
    std::lock_guard lock(mutex_);
    return openCount_;
}

int SimulatedHidInterface::openSessions() const
{
    std::lock_guard lock(mutex_);
    int n = 0;
    for (auto& weak : sessions_)
        if (auto s = weak.lock(); s && s->isOpen())
            ++n;
    return n;
}

IoReturn SimulatedHidInterface::write(const HidReport& report)
{
    Script script;
    bool unplug = false;
    WriteOrigin origin;
    origin.interfaceThread = onApplicationThread();
    if (origin.interfaceThread)
        origin.callers = callerStack(2, 48);   // from the session's write on
    {
        std::lock_guard lock(mutex_);
        // A failed write leaves no trace: it is not recorded, delivers no due input and runs no
        // script.
        if (writeFaultCount_ != 0) {
            if (writeFaultCount_ > 0)
                --writeFaultCount_;
            return writeFault_;
        }
        writes_.push_back(report);
        origins_.push_back(std::move(origin));
        if (unplugCountdown_ > 0 && --unplugCountdown_ == 0)
            unplug = true;
        // A silent interface still records the write and answers Success, but its script does not
        // run.
        if (!silent_)
            script = script_;
    }
    // Ahead of the script, so that input already due reaches the queues before what the script
    // sends.
    deliverDue();
    // The write that unplugs is recorded and succeeds, but gets no script. unplug() comes back to
    // this interface through closeAllSessions(), so mutex_ must be free by now.
    if (unplug) {
        usb_.unplug(deviceId_);
        return IoReturn::Success;
    }
    if (script)
        script(*this, report);
    return IoReturn::Success;
}

void SimulatedHidInterface::closeAllSessions()
{
    std::vector<std::shared_ptr<SimulatedHidSession>> sessions;
    {
        std::lock_guard lock(mutex_);
        for (auto& weak : sessions_)
            if (auto s = weak.lock())
                sessions.push_back(std::move(s));
        sessions_.clear();
        // Input still under way goes with the device and does not turn up after a replug.
        pending_.clear();
    }
    for (auto& s : sessions)
        s->shutDown(true);
}

// ---- SimulatedUsb -----------------------------------------------------------------------

SimulatedUsb::SimulatedUsb() = default;

// Callers may still hold sessions whose interfaces refer to this object. Once they are marked
// gone, a write answers NoDevice without reaching the interface.
SimulatedUsb::~SimulatedUsb()
{
    std::vector<std::shared_ptr<SimulatedHidInterface>> all;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, d] : devices_)
            all.insert(all.end(), d.interfaces.begin(), d.interfaces.end());
    }
    for (auto& i : all)
        i->closeAllSessions();
}

SimulatedUsb::DeviceId SimulatedUsb::plug(const SimulatedDeviceSpec& spec)
{
    DeviceId id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
        Device d;
        d.spec = spec;
        d.info.vendorId = spec.vendorId;
        d.info.productId = spec.productId;
        d.info.bcdDevice = spec.bcdDevice;
        d.info.manufacturer = spec.manufacturer;
        d.info.product = spec.product;
        d.info.serial = spec.serial;
        d.info.location = "sim-" + std::to_string(id);
        d.info.identity = "/sim/usb/" + std::to_string(id);
        for (const auto& is : spec.hidInterfaces) {
            HidInterfaceInfo info;
            info.vendorId = is.vendorId.value_or(spec.vendorId);
            info.productId = is.productId.value_or(spec.productId);
            info.interfaceNumber = is.number;
            info.manufacturer = spec.manufacturer;
            // Interface 1 of device 3 gets "sim:3:1", by which openHid() finds it; the node stays
            // the same over a replug.
            info.node = "sim:" + std::to_string(id) + ":" + std::to_string(is.number);
            info.deviceIdentity = d.info.identity;
            d.interfaces.push_back(std::shared_ptr<SimulatedHidInterface>(
                new SimulatedHidInterface(*this, id, is.number, std::move(info))));
        }
        devices_.emplace(id, std::move(d));
    }
    // Sets plugged and sends the Arrival. It takes mutex_ itself, so it must come after the block
    // above.
    replug(id);
    return id;
}

void SimulatedUsb::replug(DeviceId id)
{
    UsbDeviceInfo info;
    {
        std::lock_guard lock(mutex_);
        auto it = devices_.find(id);
        PLATFORM_ASSERT(it != devices_.end(), "SimulatedUsb: unknown device");
        if (it->second.plugged)
            return;
        it->second.plugged = true;
        info = it->second.info;
    }
    notify(UsbEvent::Arrival, info);
}

void SimulatedUsb::unplug(DeviceId id)
{
    UsbDeviceInfo info;
    std::vector<std::shared_ptr<SimulatedHidInterface>> interfaces;
    {
        std::lock_guard lock(mutex_);
        auto it = devices_.find(id);
        if (it == devices_.end() || !it->second.plugged)
            return;
        // Cleared first, so that listings already miss the device; then the sessions are shut, and
        // the Removal comes last, when a watcher finds them closed.
        it->second.plugged = false;
        info = it->second.info;
        interfaces = it->second.interfaces;
    }
    for (auto& i : interfaces)
        i->closeAllSessions();
    notify(UsbEvent::Removal, info);
}

bool SimulatedUsb::isPlugged(DeviceId id) const
{
    std::lock_guard lock(mutex_);
    auto it = devices_.find(id);
    return it != devices_.end() && it->second.plugged;
}

// Also answers for an unplugged device, so that it can be set up ahead of replug(). The interface
// lasts at least as long as this object, since no code here erases from devices_.
SimulatedHidInterface& SimulatedUsb::hid(DeviceId id, int interfaceNumber)
{
    std::lock_guard lock(mutex_);
    auto it = devices_.find(id);
    PLATFORM_ASSERT(it != devices_.end(), "SimulatedUsb: unknown device");
    for (auto& i : it->second.interfaces)
        if (i->number() == interfaceNumber)
            return *i;
    PLATFORM_FAIL("SimulatedUsb: the device has no such HID interface");
}

// Switching it off sends nothing by itself: what is queued waits for deliverNotifications(), while
// new events go out at once, ahead of it.
void SimulatedUsb::setNotificationsDeferred(bool deferred)
{
    std::lock_guard lock(mutex_);
    deferred_ = deferred;
}

std::size_t SimulatedUsb::deliverNotifications()
{
    std::size_t count = 0;
    // A callback may plug or unplug and so queue more, hence the passes until one finds nothing.
    // With two queued and a third added by a callback, the answer is 3.
    for (;;) {
        std::vector<Notification> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(queued_);
        }
        if (batch.empty())
            return count;
        for (const auto& n : batch)
            deliver(n);
        count += batch.size();
    }
}

std::size_t SimulatedUsb::pendingNotifications() const
{
    std::lock_guard lock(mutex_);
    return queued_.size();
}

void SimulatedUsb::setClock(std::function<std::int64_t()> nowMicros)
{
    std::lock_guard lock(mutex_);
    clock_ = std::move(nowMicros);
}

std::int64_t SimulatedUsb::nowMicros() const
{
    std::function<std::int64_t()> clock;
    {
        std::lock_guard lock(mutex_);
        // Copied so that the clock is called without mutex_ and may use this object.
        clock = clock_;
    }
    if (clock)
        return clock();
    return platform::steadyNow().count();
}

// Goes interface by interface: due times order the input within one interface, not between two.
void SimulatedUsb::deliverDueInput()
{
    std::vector<std::shared_ptr<SimulatedHidInterface>> all;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, d] : devices_)
            all.insert(all.end(), d.interfaces.begin(), d.interfaces.end());
    }
    for (auto& i : all)
        i->deliverDue();
}

std::size_t SimulatedUsb::watchCount() const
{
    std::lock_guard lock(mutex_);
    return watches_.size();
}

std::vector<UsbDeviceInfo> SimulatedUsb::devices(const UsbMatch& match)
{
    std::lock_guard lock(mutex_);
    std::vector<UsbDeviceInfo> found;
    for (auto& [id, d] : devices_)
        if (d.plugged && match.matches(d.info))
            found.push_back(d.info);
    return found;
}

// Compares the interface's own vendor id, which the spec can set apart from the device's.
std::vector<HidInterfaceInfo> SimulatedUsb::hidInterfaces(std::uint16_t vendorId)
{
    std::lock_guard lock(mutex_);
    std::vector<HidInterfaceInfo> found;
    for (auto& [id, d] : devices_)
        if (d.plugged)
            for (auto& i : d.interfaces)
                if (i->info().vendorId == vendorId)
                    found.push_back(i->info());
    return found;
}

std::optional<HidInterfaceInfo> SimulatedUsb::findHidInterface(std::uint16_t vendorId, std::uint16_t productId,
                                                               int interfaceNumber)
{
    for (auto& i : hidInterfaces(vendorId))
        if (i.productId == productId && i.interfaceNumber == interfaceNumber)
            return i;
    return std::nullopt;
}

// Call with mutex_ held. The node of an unplugged device gives null, the same as an unknown node.
std::shared_ptr<SimulatedHidInterface> SimulatedUsb::interfaceForNode(const std::string& node) const
{
    for (auto& [id, d] : devices_)
        for (auto& i : d.interfaces)
            if (i->info().node == node)
                return d.plugged ? i : nullptr;
    return nullptr;
}

HidOpenResult SimulatedUsb::openHid(const HidInterfaceInfo& interface)
{
    std::shared_ptr<SimulatedHidInterface> target;
    {
        std::lock_guard lock(mutex_);
        target = interfaceForNode(interface.node);
    }
    if (!target)
        return {IoReturn::NoDevice, nullptr};
    std::lock_guard lock(target->mutex_);
    if (target->openFault_ != IoReturn::Success)
        return {target->openFault_, nullptr};
    auto session = std::make_shared<SimulatedHidSession>(target);
    target->sessions_.push_back(session);
    // Refused opens are not counted. Earlier sessions are left alone, so several can be open at
    // once, each getting the same input.
    ++target->openCount_;
    return {IoReturn::Success, session};
}

UsbRegistry::WatchId SimulatedUsb::addWatch(const UsbMatch& match, UsbEvent event, Callback callback)
{
    std::lock_guard lock(mutex_);
    const WatchId id = nextWatch_++;
    // Shared, so that a callback that removes its own watch does not destroy itself while it runs.
    watches_.emplace(id, std::make_shared<Watch>(Watch{match, event, std::move(callback)}));
    return id;
}

void SimulatedUsb::removeWatch(WatchId id)
{
    std::lock_guard lock(mutex_);
    watches_.erase(id);
}

void SimulatedUsb::notify(UsbEvent event, const UsbDeviceInfo& device)
{
    {
        std::lock_guard lock(mutex_);
        if (deferred_) {
            queued_.push_back({event, device});
            return;
        }
    }
    deliver({event, device});
}

void SimulatedUsb::deliver(const Notification& n)
{
    // A snapshot, since a callback may add or remove watches. One added during the run misses this
    // notification.
    std::vector<std::pair<WatchId, std::shared_ptr<Watch>>> targets;
    {
        std::lock_guard lock(mutex_);
        for (auto& [id, w] : watches_)
            if (w->event == n.event && w->match.matches(n.device))
                targets.emplace_back(id, w);
    }
    for (auto& [id, w] : targets) {
        {
            std::lock_guard lock(mutex_);
            // Looked up again before each call, so that a watch removed by an earlier callback of
            // this run is not called any more.
            if (!watches_.count(id))
                continue;
        }
        w->callback(n.device);
    }
}

} // namespace platform::testing
