/*
 * Plays cameras in memory: a registry keeps each added device's settings and counters, and the
 * CaptureDevice objects it hands out read them at each open and still. Both sides hold the same
 * Shared block, so a handed-out device keeps working after the registry is gone. A still is built
 * by take(), either at once in requestStill() or later, when deliverDue() finds it due. State
 * changes under Shared::mutex, while handlers and frame sources run after it is released, because
 * they may call back in. Where both locks are needed, delivery is taken before mutex.
 */
#include "platform/testing/SimulatedCaptureDevices.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/Services.h"

#include <algorithm>
#include <map>

namespace platform::testing {

namespace {
class SimulatedDevice;
}

struct SimulatedCaptureDevices::Shared {
    struct Waiting {
        std::chrono::microseconds due;
        CaptureDevice::StillHandler handler;
    };
    // Stays in the map after remove(), with present false, so that its counters can still be read.
    struct Device {
        Spec spec;
        bool present = true;
        bool failOpen = false;
        // A positive count goes down with each failed still, 0 lets stills through, and a negative
        // count fails them without end.
        int failStills = 0;
        std::chrono::microseconds delay{0};
        int opens = 0, closes = 0, requests = 0;
        std::vector<SimulatedDevice*> instances;
    };

    mutable std::mutex mutex;
    // Held through a whole deliverDueStills() run, so that a device being destroyed on another
    // thread waits for its end. Recursive, so that a handler in that run may call
    // deliverDueStills() itself.
    std::recursive_mutex delivery;
    // Ids as they were added. The map cannot give this order, as it sorts ids as text: "sim:10"
    // comes before "sim:2".
    std::vector<std::string> order;
    std::map<std::string, Device> devices;
    int nextId = 1;

    // Call with mutex held. The pointer stays good after later add() calls, since a std::map does
    // not move its elements and no code here erases one.
    Device* find(const std::string& id)
    {
        auto it = devices.find(id);
        return it == devices.end() ? nullptr : &it->second;
    }
};

namespace {

using Shared = SimulatedCaptureDevices::Shared;

class SimulatedDevice final : public CaptureDevice {
public:
    SimulatedDevice(std::shared_ptr<Shared> shared, std::string id, std::string name)
        : shared_(std::move(shared)), id_(std::move(id)), name_(std::move(name))
    {
        std::lock_guard lock(shared_->mutex);
        if (auto* d = shared_->find(id_))
            d->instances.push_back(this);
    }
    ~SimulatedDevice() override
    {
        close();
        std::lock_guard delivering(shared_->delivery);
        std::lock_guard lock(shared_->mutex);
        if (auto* d = shared_->find(id_))
            d->instances.erase(std::remove(d->instances.begin(), d->instances.end(), this), d->instances.end());
    }

    const std::string& name() const override { return name_; }

    bool open(int width, int height) override
    {
        // A reopen first closes, which answers the waiting stills and counts a close; if the new
        // open then fails, the device is left closed.
        close();
        std::lock_guard lock(shared_->mutex);
        auto* d = shared_->find(id_);
        if (!d || !d->present) {
            error_ = "the device is gone";
            return false;
        }
        // Counts attempts, so a refused size or failOpen adds one too; an open of a removed device
        // does not.
        ++d->opens;
        const auto& sizes = d->spec.sizes;
        if (d->failOpen ||
            (!sizes.empty() && std::find(sizes.begin(), sizes.end(), std::pair{width, height}) == sizes.end())) {
            error_ = "cannot capture at " + std::to_string(width) + "x" + std::to_string(height);
            return false;
        }
        width_ = width;
        height_ = height;
        open_ = true;
        error_.clear();
        return true;
    }

    bool isOpen() const override
    {
        std::lock_guard lock(shared_->mutex);
        return open_;
    }

    CapturePixelFormat pixelFormat() const override
    {
        std::lock_guard lock(shared_->mutex);
        auto* d = const_cast<Shared&>(*shared_).find(id_);
        return open_ && d ? d->spec.format : CapturePixelFormat::None;
    }

    void close() override
    {
        std::vector<Shared::Waiting> waiting;
        {
            std::lock_guard lock(shared_->mutex);
            if (!open_)
                return;
            open_ = false;
            if (auto* d = shared_->find(id_))
                ++d->closes;
            // Taken out under the lock and answered after it, because a handler may call this
            // device again and would block on mutex.
            waiting.swap(waiting_);
        }
        answer(waiting, CaptureStatus::Closed);
    }

    void requestStill(StillHandler handler) override
    {
        if (!handler)
            return;
        const auto now = steadyNow();
        // Older stills that are due go out before this one. With a delay of 500 us, a request at
        // 1000 is due at 1500; a second one at 1600 delivers it here and is itself due at 2100.
        deliverDue(now);
        StillResult result;
        {
            std::lock_guard lock(shared_->mutex);
            auto* d = shared_->find(id_);
            if (!open_ || !d) {
                result.status = CaptureStatus::NotOpen;
            } else {
                ++d->requests;
                if (d->delay.count() > 0) {
                    waiting_.push_back({now + d->delay, std::move(handler)});
                    return;
                }
            }
        }
        if (result.status == CaptureStatus::NotOpen) {
            result.error = "the device is not open";
            handler(result);
            return;
        }
        handler(take());
    }

    void setContinuousHandler(StillHandler) override {}

    void setRemovalHandler(std::function<void()> handler) override
    {
        std::lock_guard lock(shared_->mutex);
        removal_ = std::move(handler);
    }

    std::string lastError() const override
    {
        std::lock_guard lock(shared_->mutex);
        return error_;
    }

    // With the lock held by the caller: the device went away.
    std::function<void()> goneLocked(std::vector<Shared::Waiting>& waiting)
    {
        // An empty function tells remove() that this device was not open and has nothing to
        // answer.
        if (!open_)
            return {};
        open_ = false;
        error_ = "the device went away";
        waiting.swap(waiting_);
        // The do-nothing function stands for an open device without a removal handler; with an
        // empty one, remove() would take it for closed and leave its waiting stills unanswered.
        return removal_ ? removal_ : [] {};
    }

    int deliverDue(std::chrono::microseconds now)
    {
        std::vector<Shared::Waiting> due;
        {
            std::lock_guard lock(shared_->mutex);
            // Due stills move to the front, and both groups keep their request order. At now =
            // 1500, dues of 1500, 3000 and 1200 give the stills of 1500 and 1200, in that order.
            auto it = std::stable_partition(waiting_.begin(), waiting_.end(),
                                            [&](const Shared::Waiting& w) { return w.due <= now; });
            due.assign(std::make_move_iterator(waiting_.begin()), std::make_move_iterator(it));
            waiting_.erase(waiting_.begin(), it);
        }
        // Each still is made at delivery, so it shows the source and the failure count of that
        // moment; if one handler closes the device, the rest of this batch get Closed.
        for (auto& w : due)
            w.handler(take());
        return static_cast<int>(due.size());
    }

    // With the lock held by the caller.
    int waiting() const { return static_cast<int>(waiting_.size()); }
    bool openLocked() const { return open_; }

    static void answer(std::vector<Shared::Waiting>& waiting, CaptureStatus status)
    {
        StillResult r;
        r.status = status;
        r.error = status == CaptureStatus::Removed ? "the device went away" : "closed";
        for (auto& w : waiting)
            w.handler(r);
    }

private:
    // One still: the source's frame, or the failure the test set.
    StillResult take()
    {
        FrameSource source;
        CapturePixelFormat format;
        bool stacked = false;
        StillResult r;
        {
            std::lock_guard lock(shared_->mutex);
            auto* d = shared_->find(id_);
            if (!d || !open_) {
                r.status = d ? CaptureStatus::Closed : CaptureStatus::Removed;
                return r;
            }
            if (d->failStills != 0) {
                if (d->failStills > 0)
                    --d->failStills;
                r.status = CaptureStatus::Failed;
                r.error = "the still failed";
                return r;
            }
            source = d->spec.source;
            format = d->spec.format;
            stacked = d->spec.stackedHalfFrames;
        }
        auto still = std::make_shared<CaptureStill>();
        still->frame = source ? source(width_, height_) : solidFrame(width_, height_, 0, 0, 0);
        // Stacked before the encoding, so that the JPEG and the plain frame show the same layout.
        if (stacked)
            still->frame = stackHalfFrames(still->frame);
        if (format == CapturePixelFormat::Mjpeg)
            still->jpeg = encodeJpeg(still->frame);
        still->timestamp = steadyNow();
        r.status = CaptureStatus::Ok;
        r.still = std::move(still);
        return r;
    }

    using FrameSource = SimulatedCaptureDevices::FrameSource;

    std::shared_ptr<Shared> shared_;
    const std::string id_;
    const std::string name_;
    // Guarded by shared_->mutex.
    bool open_ = false;
    int width_ = 0, height_ = 0;
    std::string error_;
    std::vector<Shared::Waiting> waiting_;
    std::function<void()> removal_;
};

} // namespace

SimulatedCaptureDevices::SimulatedCaptureDevices() : shared_(std::make_shared<Shared>()) {}
SimulatedCaptureDevices::~SimulatedCaptureDevices() = default;

std::vector<CaptureDeviceInfo> SimulatedCaptureDevices::devices()
{
    std::lock_guard lock(shared_->mutex);
    std::vector<CaptureDeviceInfo> out;
    for (const auto& id : shared_->order) {
        const auto& d = shared_->devices.at(id);
        if (d.present)
            out.push_back({id, d.spec.name});
    }
    return out;
}

// Each call gives a separate device on the same id: they share settings and counters, but each has
// its own open state, size and waiting stills.
std::unique_ptr<CaptureDevice> SimulatedCaptureDevices::device(const std::string& id)
{
    std::string name;
    {
        std::lock_guard lock(shared_->mutex);
        auto* d = shared_->find(id);
        if (!d || !d->present)
            return nullptr;
        name = d->spec.name;
    }
    return std::make_unique<SimulatedDevice>(shared_, id, std::move(name));
}

std::string SimulatedCaptureDevices::add(Spec spec)
{
    std::lock_guard lock(shared_->mutex);
    std::string id = "sim:" + std::to_string(shared_->nextId++);
    shared_->order.push_back(id);
    shared_->devices[id].spec = std::move(spec);
    return id;
}

void SimulatedCaptureDevices::remove(const std::string& id)
{
    // Filled under the lock and worked through after it: each open device first answers its
    // waiting stills, then its removal handler runs, by which time devices() no longer lists it.
    std::vector<std::pair<std::function<void()>, std::vector<Shared::Waiting>>> gone;
    {
        std::lock_guard lock(shared_->mutex);
        auto* d = shared_->find(id);
        if (!d || !d->present)
            return;
        d->present = false;
        for (auto* instance : d->instances) {
            std::vector<Shared::Waiting> waiting;
            if (auto handler = instance->goneLocked(waiting))
                gone.emplace_back(std::move(handler), std::move(waiting));
        }
    }
    for (auto& [handler, waiting] : gone) {
        SimulatedDevice::answer(waiting, CaptureStatus::Removed);
        handler();
    }
}

namespace {
// An unknown id is passed over in silence. fn runs with the lock held, so it may change the Device
// but not call a method that locks.
template <class Fn>
void withDevice(Shared& shared, const std::string& id, Fn&& fn)
{
    std::lock_guard lock(shared.mutex);
    if (auto* d = shared.find(id))
        fn(*d);
}
} // namespace

void SimulatedCaptureDevices::setFrameSource(const std::string& id, FrameSource source)
{
    withDevice(*shared_, id, [&](Shared::Device& d) { d.spec.source = std::move(source); });
}
void SimulatedCaptureDevices::failOpen(const std::string& id, bool fail)
{
    withDevice(*shared_, id, [&](Shared::Device& d) { d.failOpen = fail; });
}
// Spent when a still is made, not when it is asked for: with a count of 1 and two stills waiting,
// the first delivered fails and the second is Ok.
void SimulatedCaptureDevices::failStills(const std::string& id, int count)
{
    withDevice(*shared_, id, [&](Shared::Device& d) { d.failStills = count; });
}
// Holds for later requests; a still already waiting keeps the due time it got.
void SimulatedCaptureDevices::setStillDelay(const std::string& id, std::chrono::microseconds delay)
{
    withDevice(*shared_, id, [&](Shared::Device& d) { d.delay = delay; });
}

int SimulatedCaptureDevices::deliverDueStills()
{
    // An instance is not freed while its stills are delivered (its destructor takes this lock).
    std::lock_guard delivering(shared_->delivery);
    std::vector<SimulatedDevice*> instances;
    {
        std::lock_guard lock(shared_->mutex);
        for (auto& [id, d] : shared_->devices)
            instances.insert(instances.end(), d.instances.begin(), d.instances.end());
    }
    const auto now = steadyNow();
    int n = 0;
    // Stills that a handler's own requestStill() brings out are not in this count.
    for (auto* i : instances)
        n += i->deliverDue(now);
    return n;
}

namespace {
int counter(const Shared& shared, const std::string& id, int Shared::Device::*field)
{
    std::lock_guard lock(shared.mutex);
    auto it = shared.devices.find(id);
    return it == shared.devices.end() ? 0 : it->second.*field;
}
} // namespace

int SimulatedCaptureDevices::opens(const std::string& id) const { return counter(*shared_, id, &Shared::Device::opens); }
int SimulatedCaptureDevices::closes(const std::string& id) const { return counter(*shared_, id, &Shared::Device::closes); }
int SimulatedCaptureDevices::stillRequests(const std::string& id) const
{
    return counter(*shared_, id, &Shared::Device::requests);
}
int SimulatedCaptureDevices::waitingStills(const std::string& id) const
{
    std::lock_guard lock(shared_->mutex);
    auto* d = shared_->find(id);
    int n = 0;
    if (d)
        for (auto* i : d->instances)
            n += i->waiting();
    return n;
}
bool SimulatedCaptureDevices::isOpen(const std::string& id) const
{
    std::lock_guard lock(shared_->mutex);
    auto* d = shared_->find(id);
    if (!d)
        return false;
    return std::any_of(d->instances.begin(), d->instances.end(), [](SimulatedDevice* i) { return i->openLocked(); });
}

RgbFrame stackHalfFrames(const RgbFrame& picture)
{
    RgbFrame still = picture;
    const std::size_t rowBytes = static_cast<std::size_t>(std::max(picture.width, 0)) * 3;
    const int half = picture.height / 2;
    // An empty picture, or one with fewer bytes than its size calls for, comes back as it is;
    // copying rows from it would read past the end.
    if (rowBytes == 0 || picture.pixels.size() < rowBytes * static_cast<std::size_t>(picture.height))
        return still;
    // Reads from picture and writes to still, since a target row may be the source of a later
    // band: in a picture of 16 rows, band 0 overwrites row 8 and band 1 reads it.
    auto copyRow = [&](int from, int to) {
        std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(from)),
                    rowBytes, still.pixels.begin() + static_cast<std::ptrdiff_t>(rowBytes * static_cast<std::size_t>(to)));
    };
    // For 16 rows (half = 8), band 0 puts rows 0-3 at 0-3 and rows 4-7 at 8-11; band 1 puts rows
    // 8-11 at 4-7 and leaves rows 12-15 at 12-15.
    for (int band = 0; 8 * band + 7 < picture.height && 4 * band + 3 < half; ++band)
        for (int k = 0; k < 4; ++k) {
            copyRow(8 * band + k, 4 * band + k);
            copyRow(8 * band + 4 + k, half + 4 * band + k);
        }
    return still;
}

RgbFrame solidFrame(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    RgbFrame f;
    f.width = width;
    f.height = height;
    // Widened before the multiplication, so that a large frame does not overflow int.
    f.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0; i < f.pixels.size(); i += 3) {
        f.pixels[i] = red;
        f.pixels[i + 1] = green;
        f.pixels[i + 2] = blue;
    }
    return f;
}

} // namespace platform::testing
