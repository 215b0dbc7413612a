// The controller's start-up with the read of the device's lens settings unanswered on every
// attempt: what an earlier device left in the read-back is no mode of this one's.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include <algorithm>

namespace tessivane::testing {
namespace {

class ControllerStartupReadMissTest : public ControllerEnvironment {};

// The driverless exit switches back and saves only a driverless mode the device reported: with
// its read unanswered, the stale mode writes, saves and resets nothing and the program goes on.
TEST_F(ControllerStartupReadMissTest, AnUnansweredReadOfTheDriverlessModeSwitchesNothingBack)
{
    SimulatedVQ3Device device(usb, 1280);
    // An earlier device's report: driverless mode 1; nothing of this device's is known.
    commands::readBackValues().with([](commands::ReadBack& rb) {
        rb.registerCache[12] = 1;
        rb.registerCache[13] = 1;
        rb.registerCache[41] = 3;
    });
    commands::forgetRegisters();
    device.setUnanswered([](const platform::HidReport& c) { return c[0] == 0xFE && c[1] == 0x00 && c[2] == 0x10; });
    link();   // started off the interface thread, as the program starts it
    controller().awakeFromNib();
    settle();
    device.setUnanswered(nullptr);

    EXPECT_FALSE(exit.status().has_value());
    const auto writes = device.hid().writes();
    const auto sent = [&](std::initializer_list<int> bytes) {
        return std::any_of(writes.begin(), writes.end(), [&](const platform::HidReport& w) {
            return std::equal(bytes.begin(), bytes.end(), w.begin());
        });
    };
    EXPECT_TRUE(sent({0xFE, 0x00, 0x10}));
    EXPECT_FALSE(sent({0xFE, 0x01, 0x10}));
    EXPECT_FALSE(sent({0xFE, 0x01, 0xE0}));
    EXPECT_TRUE(device.memory().systemSetting(0x10).empty());
    // The monitor asks the device while it runs: it stops before the device goes.
    shutDown();
}

} // namespace
} // namespace tessivane::testing
