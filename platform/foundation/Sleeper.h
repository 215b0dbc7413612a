#pragma once
// Pausing the calling thread. The real sleeper is std::this_thread::sleep_for; tests use
// platform::testing::VirtualClock, which sleeps on virtual time.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class Sleeper {
public:
    virtual ~Sleeper() = default;

    static std::unique_ptr<Sleeper> makeDefault();

    // A duration of zero or less returns at once.
    virtual void sleepFor(std::chrono::microseconds duration) = 0;

    // Waits up to timeout until ready() holds, with lock held on entry and on return, and
    // answers ready(). The real sleeper waits on changed, which the other side notifies, so
    // the wait ends when ready() comes true; a sleeper on virtual time sleeps the whole
    // timeout with the lock released when ready() does not hold at once.
    virtual bool waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                         std::chrono::microseconds timeout, const std::function<bool()>& ready);
};

// Shorthand for Services::get<Sleeper>().sleepFor(duration).
void sleepFor(std::chrono::microseconds duration);

} // namespace platform
