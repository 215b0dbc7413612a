#pragma once
// Test backend of SystemSound: counts the clicks.
#include "platform/desktop/SystemSound.h"

#include <atomic>

namespace platform::testing {

class FakeSystemSound final : public SystemSound {
public:
    std::string_view backendName() const override { return "fake"; }
    void playClick() override { ++clicks_; }
    int clicks() const { return clicks_; }

private:
    std::atomic<int> clicks_{0};
};

} // namespace platform::testing
