#pragma once
// Monotonic time in microseconds. The real clock is std::chrono::steady_clock; tests use
// platform::testing::VirtualClock.
#include <chrono>
#include <memory>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;

    static std::unique_ptr<Clock> makeDefault();

    // Time since an arbitrary fixed origin; never goes backwards.
    virtual std::chrono::microseconds now() const = 0;
};

// Shorthand for Services::get<Clock>().now().
std::chrono::microseconds steadyNow();

} // namespace platform
