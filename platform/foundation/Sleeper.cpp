/*
 * Provides the real, thread-blocking sleeper and a fallback wait built from sleepFor alone.
 */
#include "platform/foundation/Sleeper.h"

#include "platform/foundation/Services.h"

#include <thread>

namespace platform {

namespace {

class ThreadSleeper final : public Sleeper {
public:
    void sleepFor(std::chrono::microseconds duration) override
    {
        if (duration.count() > 0)
            std::this_thread::sleep_for(duration);
    }
    bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                 std::chrono::microseconds timeout, const std::function<bool()>& ready) override
    {
        // The predicate form tests ready() before waiting and after each wake-up, so a spurious
        // wake-up does not end the wait.
        return changed.wait_for(lock, timeout, ready);
    }
};

} // namespace

bool Sleeper::waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable&,
                      std::chrono::microseconds timeout, const std::function<bool()>& ready)
{
    if (ready())
        return true;
    // Other threads need the mutex to change what ready() reads, so it is released for the sleep
    // and taken again before the final test.
    lock.unlock();
    sleepFor(timeout);
    lock.lock();
    return ready();
}

std::unique_ptr<Sleeper> Sleeper::makeDefault()
{
    return std::make_unique<ThreadSleeper>();
}

void sleepFor(std::chrono::microseconds duration)
{
    Services::get<Sleeper>().sleepFor(duration);
}

} // namespace platform
