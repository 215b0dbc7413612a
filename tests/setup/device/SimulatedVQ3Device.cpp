/*
 * Plays the device side of the command protocol through a script on interface 1. A write passes
 * the gate in answering_ and enters onCommand, which runs the test's hook, takes in a nine-point
 * record, waits if a hold is set, and drops commands that get no reply. For the rest, answerFor
 * builds the plain reply, the fault settings then alter it, the memory keeps what was written, and
 * the reply goes out as input. The setters and the script share their state under mutex_, while
 * answering_ has its own lock because the script may outlive the device object.
 */
#include "tests/setup/device/SimulatedVQ3Device.h"

#include "setup/device/TouchReport.h"

namespace tessivane::testing {

using platform::HidReport;

namespace {
platform::testing::SimulatedDeviceSpec specFor(std::uint16_t productId)
{
    platform::testing::SimulatedDeviceSpec spec;
    spec.vendorId = SimulatedVQ3Device::kVendor;
    spec.productId = productId;
    return spec;
}
} // namespace

SimulatedVQ3Device::SimulatedVQ3Device(platform::testing::SimulatedUsb& usb, std::uint16_t productId)
    : SimulatedVQ3Device(usb, specFor(productId))
{
}

SimulatedVQ3Device::SimulatedVQ3Device(platform::testing::SimulatedUsb& usb,
                                       const platform::testing::SimulatedDeviceSpec& spec)
    : usb_(usb)
{
    // The id comes first, since install() looks the interface up by it.
    id_ = usb_.plug(spec);
    install();
}

SimulatedVQ3Device::~SimulatedVQ3Device()
{
    // A held reply goes on, so that the command under way ends; the end waits for it, and no
    // command after it reaches this object.
    release();
    {
        std::unique_lock l(answering_->mutex);
        answering_->open = false;
        answering_->idle.wait(l, [this] { return answering_->running == 0; });
    }
    // Without interface 1 the lookup in hid() would throw, here out of a destructor.
    if (scripted_)
        hid().setScript(nullptr);
}

platform::testing::SimulatedHidInterface& SimulatedVQ3Device::hid() { return usb_.hid(id_, 1); }
void SimulatedVQ3Device::unplug() { usb_.unplug(id_); }
void SimulatedVQ3Device::replug() { usb_.replug(id_); }

void SimulatedVQ3Device::install()
{
    try {
        // Only a probe: when it throws, scripted_ stays false and the destructor leaves the
        // interface alone.
        usb_.hid(id_, 1);
    } catch (...) {
        return;   // a device without the touch interface answers nothing
    }
    scripted_ = true;
    // The script holds the answering state, not the device: a write that comes while the
    // device ends, or after, finds it closed and goes unanswered.
    hid().setScript([this, answering = answering_](platform::testing::SimulatedHidInterface& h, const HidReport& c) {
        {
            std::lock_guard l(answering->mutex);
            if (!answering->open)
                return;
            // Counted under the same lock as the check of open, so the destructor either sees this
            // command running or has already closed the gate to it.
            ++answering->running;
        }
        // The count goes down on every way out, also when a hook throws; otherwise the destructor
        // would wait forever.
        struct Done {
            Answering& a;
            ~Done()
            {
                std::lock_guard l(a.mutex);
                if (--a.running == 0)
                    a.idle.notify_all();
            }
        } done{*answering};
        onCommand(h, c);
    });
}

void SimulatedVQ3Device::setFpgaMain(int v) { std::lock_guard l(mutex_); fpgaMain_ = v; }
void SimulatedVQ3Device::setRecordBytes(const std::array<std::uint8_t, 60>& b) { std::lock_guard l(mutex_); record_ = b; }
std::array<std::uint8_t, 60> SimulatedVQ3Device::recordBytes() const { std::lock_guard l(mutex_); return record_; }
void SimulatedVQ3Device::setSensorSize(int w, int h)
{
    std::lock_guard l(mutex_);
    sensorWidth_ = w;
    sensorHeight_ = h;
    // Moves the starting mask only while none was set or written. A width of 1920 puts the first
    // point at x = 1920 * 16 / 8 = 3840 sixteenths, which is pixel 240.
    memory_.setSensorSize(w, h);
}
SimulatedVQ3Memory SimulatedVQ3Device::memory() const { std::lock_guard l(mutex_); return memory_; }
void SimulatedVQ3Device::setMaskCells(const SimulatedVQ3Memory::MaskCells& c) { std::lock_guard l(mutex_); memory_.setMask(c); }
void SimulatedVQ3Device::refuseNext(int n) { std::lock_guard l(mutex_); refuse_ = n; }
void SimulatedVQ3Device::answerReadWithR1Next(int n) { std::lock_guard l(mutex_); readR1_ = n; }
void SimulatedVQ3Device::wrongR2Next(int n) { std::lock_guard l(mutex_); wrongR2_ = n; }
void SimulatedVQ3Device::setReplyDelay(std::chrono::microseconds d) { std::lock_guard l(mutex_); delay_ = d; }
void SimulatedVQ3Device::setGarbageReplies(bool on) { std::lock_guard l(mutex_); garbage_ = on; }
void SimulatedVQ3Device::setSilent(bool silent) { hid().setSilent(silent); }
void SimulatedVQ3Device::setUnanswered(std::function<bool(const HidReport&)> which)
{
    std::lock_guard l(mutex_);
    unanswered_ = std::move(which);
}
void SimulatedVQ3Device::setTouchReportsBeforeReply(int n) { std::lock_guard l(mutex_); touchesBefore_ = n; }

void SimulatedVQ3Device::setOnCommand(std::function<void(const HidReport&)> hook)
{
    std::lock_guard l(mutex_);
    onCommand_ = std::move(hook);
}

void SimulatedVQ3Device::setReplyEdit(std::function<void(const HidReport&, HidReport&)> edit)
{
    std::lock_guard l(mutex_);
    replyEdit_ = std::move(edit);
}

void SimulatedVQ3Device::holdNextReply()
{
    std::lock_guard l(mutex_);
    holdNext_ = true;
    held_ = false;
    // A release left over from an earlier hold would let the next command straight through.
    released_ = false;
}

bool SimulatedVQ3Device::waitUntilHeld(std::chrono::milliseconds timeout)
{
    std::unique_lock l(mutex_);
    // False on timeout. held_ stays set after the release, so a late call still returns true at
    // once.
    return changed_.wait_for(l, timeout, [this] { return held_; });
}

void SimulatedVQ3Device::release()
{
    {
        std::lock_guard l(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

HidReport SimulatedVQ3Device::answerFor(const HidReport& c) const
{
    // Starting from a copy gives the echo; the branches below overwrite only what the device
    // itself knows.
    HidReport r = c;
    std::lock_guard l(mutex_);
    if (c[0] == 0x04 && c[1] == 0x00 && c[2] == 0x00 && c[3] == 0x00) {
        r[9] = static_cast<std::uint8_t>(fpgaMain_);
    } else if (c[0] == 0xFE && c[1] == 0x00 && c[2] == 0x20 && c[3] == 0x09) {
        std::copy(record_.begin(), record_.end(), r.begin() + 4);
    } else {
        memory_.answer(c, r);
    }
    if (replyEdit_)
        replyEdit_(c, r);
    return r;
}

void SimulatedVQ3Device::onCommand(platform::testing::SimulatedHidInterface& h, const HidReport& c)
{
    std::function<void(const HidReport&)> hook;
    {
        std::lock_guard l(mutex_);
        // Copied so that the hook runs without the lock and may call the setters.
        hook = onCommand_;
    }
    if (hook)
        hook(c);
    {
        std::unique_lock l(mutex_);
        // A nine-point write, manual (09) or automatic (89), becomes the record the next read
        // gives back.
        if (c[0] == 0xFE && c[1] == 0x01 && c[2] == 0x20 && (c[3] == 0x09 || c[3] == 0x89))
            std::copy(c.begin() + 4, c.begin() + 64, record_.begin());
        if (holdNext_) {
            holdNext_ = false;
            held_ = true;
            changed_.notify_all();
            // The wait gives mutex_ up, so the test can change settings meanwhile; the reply is
            // built afterwards and shows them.
            changed_.wait(l, [this] { return released_; });
        }
    }
    std::function<bool(const HidReport&)> unanswered;
    {
        std::lock_guard l(mutex_);
        unanswered = unanswered_;
    }
    if (unanswered && unanswered(c))
        return;
    if ((c[0] == 0x04 && c[1] == 0x00 && c[2] == 0x02) || (c[0] == 0x05 && c[2] == 0x02))
        return;   // these expect no reply
    if (c[0] == 0x04 && c[1] == 0x01 && c[2] == 0x02) {
        // Report 0 is filled with 1 and report 68 with 69, so the reports can be told apart and no
        // tile byte is zero.
        for (int i = 0; i < 69; ++i) {
            HidReport tile{};
            tile[0] = 0x04;
            for (int b = 4; b < 64; ++b)
                tile[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(1 + (i % 250));
            h.sendInput(tile);
        }
        return;
    }

    // Called before the lock below is taken, because answerFor locks mutex_ itself.
    HidReport reply = answerFor(c);
    std::chrono::microseconds delay;
    int touches;
    {
        std::lock_guard l(mutex_);
        const bool refused = refuse_ > 0;
        // One fault at most per command, refusal first. With refuseNext(1) and wrongR2Next(1), the
        // first write is refused and the second gets the wrong r2.
        if (refused) {
            --refuse_;
            reply = HidReport{};
            reply[0] = 0x40;
        } else if (readR1_ > 0 && (c[1] & 1) == 0) {
            --readR1_;
            reply[1] = 1;
        } else if (wrongR2_ > 0 && (c[1] & 1) == 1) {
            --wrongR2_;
            reply[2] = static_cast<std::uint8_t>(c[2] + 1);
        }
        // A refused command writes nothing.
        if (!refused)
            memory_.store(c);
        // Replaces the whole reply, including a fault set above, whose count is used up all the
        // same.
        if (garbage_) {
            for (auto& b : reply) {
                // A xorshift generator from a fixed seed: the same commands give the same garbage
                // in each run, and a nonzero state never becomes zero.
                garbageState_ ^= garbageState_ << 13;
                garbageState_ ^= garbageState_ >> 17;
                garbageState_ ^= garbageState_ << 5;
                b = static_cast<std::uint8_t>(garbageState_ >> 7);
            }
            // Random bytes and the group echoed in turn; every seventh a refusal.
            const unsigned kind = garbageCount_++ % 7;
            // For group 04 the first bytes run 84, 04, 84, 04, 84, 04, 40, then start over.
            reply[0] = kind == 6 ? 0x40 : kind % 2 == 0 ? static_cast<std::uint8_t>(c[0] ^ 0x80) : c[0];
            // The group echoed, but never what a module may send as the reply: a read's byte 1
            // is 1, a write's byte 2 is not its own.
            if (reply[0] == c[0]) {
                if ((c[1] & 1) == 0)
                    reply[1] = 1;
                else if (reply[2] == c[2])
                    reply[2] = static_cast<std::uint8_t>(c[2] ^ 0x02);
            }
        }
        // Copied out so that the sending below happens without the lock.
        delay = delay_;
        touches = touchesBefore_;
    }
    const HidReport touch = TouchReport::of(TouchReport::kTouchKind, {{1, TouchReport::kTouching, 0, 0}}).encode();
    // Touch reports go out at once even when the reply is delayed, so they stay ahead of it.
    for (int i = 0; i < touches; ++i)
        h.sendInput(touch);
    if (delay.count() > 0)
        h.sendInputAfter(reply, delay);
    else
        h.sendInput(reply);
}

} // namespace tessivane::testing
