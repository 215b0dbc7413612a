/*
 * Tracks which threads are inside delegate calls, so that a detaching setter can wait for the
 * others. Taking a lease adds its thread to a shared list; its end removes one entry and wakes the
 * waiters, which test the list again under the mutex. beginEnd turns the unlimited wait into a
 * bounded one.
 */
#include "setup/device/DelegateCalls.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <string>

namespace tessivane {

std::thread::id DelegateCalls::begin() const
{
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard lock(state_->mutex);
    state_->holders.push_back(self);
    return self;
}

// The holder is passed in because the last copy of a lease may die on another thread than the one
// that took it.
void DelegateCalls::end(State& state, std::thread::id holder)
{
    {
        std::lock_guard lock(state.mutex);
        const auto it = std::find(state.holders.begin(), state.holders.end(), holder);
        // Just one entry goes: a thread with nested leases is listed once for each.
        if (it != state.holders.end())
            state.holders.erase(it);
    }
    state.idle.notify_all();
}

bool DelegateCalls::waitUntilIdle() const
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(state_->mutex);
    const auto idle = [&] {
        return std::all_of(state_->holders.begin(), state_->holders.end(),
                           [&](std::thread::id holder) { return holder == self; });
    };
    if (!state_->ending) {
        state_->idle.wait(lock, [&] { return state_->ending || idle(); });
        if (idle())
            return true;
    }
    // A waiter woken by beginEnd while others are busy also lands here, and its full bound starts
    // now.
    if (state_->idle.wait_for(lock, kEndBound, idle))
        return true;
    const auto others = std::count_if(state_->holders.begin(), state_->holders.end(),
                                      [&](std::thread::id holder) { return holder != self; });
    // Released before logging, so leases can end meanwhile.
    lock.unlock();
    platform::log::error("The program ends while " + std::to_string(others)
                         + " call(s) into a delegate of the device link are still under way: they are left to end "
                           "on their own.");
    return false;
}

void DelegateCalls::beginEnd()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->ending = true;
    }
    state_->idle.notify_all();
}

} // namespace tessivane
