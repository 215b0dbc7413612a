/*
 * Reads std::chrono::steady_clock in whole microseconds behind the Clock interface, while
 * steadyNow() asks whichever Clock Services hands out, so a substituted clock governs its callers
 * too.
 */
#include "platform/foundation/Clock.h"

#include "platform/foundation/Services.h"

namespace platform {

namespace {

class SteadyClock final : public Clock {
public:
    std::chrono::microseconds now() const override
    {
        return std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
};

} // namespace

std::unique_ptr<Clock> Clock::makeDefault()
{
    return std::make_unique<SteadyClock>();
}

std::chrono::microseconds steadyNow()
{
    return Services::get<Clock>().now();
}

} // namespace platform
