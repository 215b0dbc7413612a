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
};

} // namespace

std::unique_ptr<Sleeper> Sleeper::makeDefault()
{
    return std::make_unique<ThreadSleeper>();
}

void sleepFor(std::chrono::microseconds duration)
{
    Services::get<Sleeper>().sleepFor(duration);
}

} // namespace platform
