// The device link's delegates, its requests to the controller, the hand-over of its
// read-back and the status record the controller's monitor thread polls.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "platform/foundation/Sleeper.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace tessivane {

namespace {
using namespace std::chrono_literals;
constexpr auto kControllerChangePause = 13450us;

// Drops the fraction and keeps the result within int, since converting an out-of-range double is
// undefined: -3.7 gives -3, 1e12 gives 2147483647, and NaN or an infinity gives 0.
int truncated(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}

// Puts `next` in `slot` under `mutex`. Answers the delegate it replaced, or nothing when `next`
// was there already; the caller lets the replaced one go outside the lock, as its destructor
// may call back into the link.
template <class Delegate>
std::optional<std::shared_ptr<Delegate>> exchangeDelegate(std::mutex& mutex, std::shared_ptr<Delegate>& slot,
                                                          const std::shared_ptr<Delegate>& next)
{
    std::lock_guard lock(mutex);
    // An empty answer means "unchanged". Filling a slot that held null answers an optional that
    // holds a null pointer, so the callers' test of `old` still sees a change.
    if (slot == next)
        return std::nullopt;
    return std::exchange(slot, next);
}
} // namespace

// ---- Delegates -------------------------------------------------------------------------------

void EventGeneratorVQ3::setDelegate(std::shared_ptr<EventGeneratorVQ3CallbackProtocol> delegate)
{
    std::shared_ptr<EventGeneratorVQ3CallbackProtocol> old;
    {
        // The lock makes the comparison and the swap one step among setters. Readers do not need
        // it here, as delegate_ is atomic.
        std::lock_guard lock(delegateMutex_);
        if (delegate_.load() == delegate)
            return;
        old = delegate_.exchange(delegate);
    }
    // Only clearing waits for calls under way. It does so after the lock is released, because
    // other delegate getters need that lock to finish their work.
    if (!delegate)
        delegateCalls_.waitUntilIdle();
    // `old` goes here, outside the lock: its destructor may call back into the link.
}

// Hands the delegate out as a lease from delegateCalls_, the same object the setters wait on when
// a delegate is cleared. Callers should therefore hold the result only for as long as they use it.
std::shared_ptr<EventGeneratorVQ3CallbackProtocol> EventGeneratorVQ3::delegate() const
{
    return delegateCalls_.lease(delegate_.load());
}

// Clears the delegate, so it also waits for the calls under way.
void EventGeneratorVQ3::open_delegate() { setDelegate(nullptr); }

// Setting the delegate that is already there does nothing: it neither waits nor reports noise
// again.
void EventGeneratorVQ3::setDeviceDelegate(std::shared_ptr<EventGeneratorVQ3DeviceCallbackProtocol> delegate)
{
    const auto old = exchangeDelegate(delegateMutex_, deviceDelegate_, delegate);
    if (!old)
        return;
    if (delegate)
        reportPendingNoise(*delegate);
    else
        delegateCalls_.waitUntilIdle();
}

// Noise the points thread saw while the device started goes to the controller once. The
// flag is cleared whenever a controller takes note of it, so single-finger touches are not
// dropped for the rest of the run.
void EventGeneratorVQ3::reportPendingNoise(EventGeneratorVQ3DeviceCallbackProtocol& delegate)
{
    // Reading and clearing the flag in one step keeps two callers from both reporting the same
    // noise.
    if (!hasNoise_.exchange(false))
        return;
    if (delegate.answers(EventGeneratorVQ3DeviceCallbackProtocol::Operation::noiseDetectedCallback))
        delegate.noiseDetectedCallback(*this);
}

// The lease is taken under the lock the setter swaps under. A reader thus either holds its lease
// before the swap, where the setter's wait can see it, or gets the new delegate.
std::shared_ptr<EventGeneratorVQ3DeviceCallbackProtocol> EventGeneratorVQ3::deviceDelegate() const
{
    std::lock_guard lock(delegateMutex_);
    return delegateCalls_.lease(deviceDelegate_);
}

// Unlike the other setters, this one pauses for 13.45 ms after each real change, whether a
// controller was set or cleared.
void EventGeneratorVQ3::setInfoMessage(std::shared_ptr<QuillrayVQ3CallbackProtocol> vornDelegate)
{
    auto old = exchangeDelegate(delegateMutex_, vornDelegate_, vornDelegate);
    if (!old)
        return;
    if (!vornDelegate)
        delegateCalls_.waitUntilIdle();
    // The replaced controller is let go before the pause and outside the lock. If this was the
    // last reference, its destructor has run by the time the pause starts.
    old.reset();
    platform::sleepFor(kControllerChangePause);
}

std::shared_ptr<QuillrayVQ3CallbackProtocol> EventGeneratorVQ3::VornDelegate() const
{
    std::lock_guard lock(delegateMutex_);
    return delegateCalls_.lease(vornDelegate_);
}

void EventGeneratorVQ3::setApDelegate(std::shared_ptr<EventGeneratorVQ3ApplicationCallbackProtocol> delegate)
{
    const auto old = exchangeDelegate(delegateMutex_, apDelegate_, delegate);
    if (!old)
        return;
    if (!delegate)
        delegateCalls_.waitUntilIdle();
}

std::shared_ptr<EventGeneratorVQ3ApplicationCallbackProtocol> EventGeneratorVQ3::apDelegate() const
{
    std::lock_guard lock(delegateMutex_);
    return delegateCalls_.lease(apDelegate_);
}

// Follows setApDelegate: swap under the lock, wait only when clearing, and let the old centre go
// on return, outside the lock.
void EventGeneratorVQ3::setCalibrationCenter(std::shared_ptr<KVLCalibrationProtocol> centre)
{
    const auto old = exchangeDelegate(delegateMutex_, calibrationCenter_, centre);
    if (!old)
        return;
    if (!centre)
        delegateCalls_.waitUntilIdle();
}

std::shared_ptr<KVLCalibrationProtocol> EventGeneratorVQ3::calibrationCenter() const
{
    std::lock_guard lock(delegateMutex_);
    return delegateCalls_.lease(calibrationCenter_);
}

// The input report shares delegateMutex_ with the delegate slots, while the output report has a
// lock of its own.
void EventGeneratorVQ3::setInputReportBuffer(const platform::HidReport& buffer)
{
    std::lock_guard lock(delegateMutex_);
    inputReportBuffer_ = buffer;
}

platform::HidReport EventGeneratorVQ3::inputReportBuffer() const
{
    std::lock_guard lock(delegateMutex_);
    return inputReportBuffer_;
}

// The flag is set under the same lock as the bytes, so code holding outputMutex_ never sees it set
// before they are in place.
void EventGeneratorVQ3::setOutputReportBuffer(const platform::HidReport& buffer)
{
    std::lock_guard lock(outputMutex_);
    outputReportBuffer_ = buffer;
    outputReportBufferSet_ = true;
}

// ---- Requests to the controller --------------------------------------------------------------

int EventGeneratorVQ3::GetStandDefautltsID(int a, int b, int c)
{
    // The local pointer keeps the controller alive and leased through the call. Without a
    // controller the answer is 0.
    const auto controller = VornDelegate();
    return controller ? controller->GetStandDefautltsNumber(a, b, c, *this) : 0;
}

void EventGeneratorVQ3::ManualCalibrationIcoID()
{
    if (const auto controller = VornDelegate())
        controller->ManualCalibrationIco(static_cast<int>(link::points.calibrationPenPhase.load()), *this);
}

// Asks the device delegate, not the controller that VornDelegate gives; 0 when there is none.
int EventGeneratorVQ3::MashAutoID()
{
    const auto controller = deviceDelegate();
    return controller ? controller->MashAuto(*this) : 0;
}

std::string EventGeneratorVQ3::EInfoage()
{
    const auto controller = VornDelegate();
    return controller ? controller->Emessage(*this) : std::string{};
}

void EventGeneratorVQ3::LeasecountInfo()
{
    if (const auto controller = VornDelegate())
        controller->Leasecount(calib::autoFormPassCount.load(), *this);
}

// Hands over the manual targets, the mask, the register cache and the calibration buffer, in that
// order. Each is copied before its call, so the controller is not called under the tables' or
// read-back locks. The argument is not used.
void EventGeneratorVQ3::AllDataArray_(int)
{
    const auto controller = VornDelegate();
    if (!controller)
        return;
    controller->ReadPercentage(calib::calibrationSnapshot().manualTargetTable, *this);

    // The mask words as the mask command carries them: its header, then the table.
    std::array<int, 64> words{0x04, 0x01, 0x04, 0x01};
    // The table follows the four header words, each entry widened to an int. The lock covers only
    // this copy and is free again before MSDataArray.
    link::tables().with([&](link::Tables& t) {
        const auto& mask = t.maskTable;
        std::copy(mask.begin(), mask.end(), words.begin() + 4);
    });
    controller->MSDataArray(words, *this);
    controller->ReadAnalogGain(commands::readBack().registerCache);
    // The buffer has the size the last calibration read left, 64 or 768 bytes once one has run.
    controller->CPDataArray(calibrationReadBuffer(), *this);
}

// ---- Status record ---------------------------------------------------------------------------

EventGeneratorVQ3::InfoRecord EventGeneratorVQ3::InfoMessage(int) const
{
    // A code of 0 means there is nothing to report, and the record comes back empty. Otherwise it
    // carries the code and the screen size OutMessage last stored, cut to whole numbers.
    const int code = link::transport.linkInfoCode.load();
    if (code == 0)
        return {};
    const TouchPoint size = infoScreenSize();
    return {code, truncated(size.x), truncated(size.y)};
}

// Acknowledges the link code, so InfoMessage answers an empty record until a new code is set, and
// renews the screen size for later records.
void EventGeneratorVQ3::OutMessage(int)
{
    link::transport.linkInfoCode = 0;
    // Without a device delegate, or when it offers no screen, the screen selected before stays in
    // force.
    if (const auto controller = deviceDelegate())
        if (auto chosen = controller->nsreencopy_())
            link::setSelectedScreen(*chosen);
    const link::ScreenFrame screen = link::selectedScreen();
    std::lock_guard lock(touchMutex_);
    infoScreenSize_ = screen.valid ? TouchPoint{screen.width, screen.height} : TouchPoint{};
}

void EventGeneratorVQ3::opmess1(int value) { link::transport.opmessFlag = value; }

// The count is limited to 0 to 2, so a report with five points answers 2.
int EventGeneratorVQ3::Switch0x32or0x01(int) { return std::clamp(touchDecoder_.takeReportPointCount(), 0, 2); }

} // namespace tessivane
