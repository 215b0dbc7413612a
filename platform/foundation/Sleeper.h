#pragma once
// Pausing the calling thread. The real sleeper is std::this_thread::sleep_for; tests use
// platform::testing::VirtualClock, which sleeps on virtual time.
#include <chrono>
#include <memory>

namespace platform {

class Sleeper {
public:
    virtual ~Sleeper() = default;

    static std::unique_ptr<Sleeper> makeDefault();

    // A duration of zero or less returns at once.
    virtual void sleepFor(std::chrono::microseconds duration) = 0;
};

// Shorthand for Services::get<Sleeper>().sleepFor(duration).
void sleepFor(std::chrono::microseconds duration);

} // namespace platform
