/*
 * Holds a version string that a test may replace while other threads read it.
 */
#pragma once
// A system version fixed by the test.
#include "platform/foundation/SystemVersion.h"

#include <mutex>
#include <string>

namespace platform::testing {

class FixedSystemVersion final : public SystemVersion {
public:
    explicit FixedSystemVersion(std::string version = kFallbackProductVersion) : version_(std::move(version)) {}
    std::string productVersion() const override
    {
        std::lock_guard lock(mutex_);
        // The copy is made before the lock is released, so a reader gets the old or the new string
        // whole.
        return version_;
    }
    void setProductVersion(std::string version)
    {
        std::lock_guard lock(mutex_);
        version_ = std::move(version);
    }

private:
    mutable std::mutex mutex_;
    std::string version_;
};

} // namespace platform::testing
