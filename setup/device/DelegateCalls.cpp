#include "setup/device/DelegateCalls.h"

#include <algorithm>

namespace tessivane {

std::thread::id DelegateCalls::begin() const
{
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard lock(state_->mutex);
    state_->holders.push_back(self);
    return self;
}

void DelegateCalls::end(State& state, std::thread::id holder)
{
    {
        std::lock_guard lock(state.mutex);
        const auto it = std::find(state.holders.begin(), state.holders.end(), holder);
        if (it != state.holders.end())
            state.holders.erase(it);
    }
    state.idle.notify_all();
}

void DelegateCalls::waitUntilIdle() const
{
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] {
        return std::all_of(state_->holders.begin(), state_->holders.end(),
                           [&](std::thread::id holder) { return holder == self; });
    });
}

} // namespace tessivane
