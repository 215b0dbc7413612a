// The projector input switch: its report, its absence, and failures kept apart from the touch
// device's command path.
#include "setup/device/EventGeneratorVQ3CommandSet.h"
#include "setup/device/EventGeneratorVQ3ProjectorSwitch.h"

#include "tests/setup/device/LinkTestSupport.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

namespace tessivane::testing {
namespace {

// Inputs 1 to 4 each have their own code in byte 6. Any other input tried here (0, 5, -1) still
// yields a complete report, with the same six leading bytes and code 0x00, so an out-of-range
// input is not refused at this level.
TEST(ProjectorSwitchReport, InputCodesAndFrame)
{
    const std::pair<int, int> cases[] = {{1, 0xA4}, {2, 0xA5}, {3, 0xA2}, {4, 0xA3}, {0, 0x00}, {5, 0x00}, {-1, 0x00}};
    for (const auto& [input, code] : cases) {
        SCOPED_TRACE(input);
        const auto r = projector::switchReport(input);
        EXPECT_EQ((std::vector<int>(r.begin(), r.begin() + 7)), (std::vector<int>{0x40, 0x00, 0x04, 0x00, 0x04, 0x02, code}));
        for (std::size_t i = 7; i < 64; ++i)
            EXPECT_EQ(r[i], 0);
    }
}

class ProjectorSwitch : public LinkEnvironment {
protected:
    ProjectorSwitch() : touch(usb, 1280)
    {
        link::device.devicePid = 1280;
        EXPECT_EQ(linkObject.startHIDMode(), 0);
        link::transport.maskValid = 1;
        // Starting the link may sleep on the virtual clock. Forgetting those sleeps here lets the
        // tests count only the pauses of the switch call.
        clock.clear();
    }
    // The fixture leaves the switch unplugged, so a test without this call covers the absent case.
    // The returned id gives access to the writes on HID interface 0.
    platform::testing::SimulatedUsb::DeviceId plugSwitch()
    {
        platform::testing::SimulatedDeviceSpec spec;
        spec.vendorId = projector::kSwitchVendor;
        spec.productId = projector::kSwitchProduct;
        spec.hidInterfaces = {{0, {}, {}}};
        return usb.plug(spec);
    }
    SimulatedVQ3Device touch;
    EventGeneratorVQ3 linkObject;
};

TEST_F(ProjectorSwitch, APresentSwitchGetsOneReportBetweenTwoPauses)
{
    const auto id = plugSwitch();
    // Input 3 maps to code 0xA2, checked below in byte 6 of the single report.
    EXPECT_EQ(projector::initProject(linkObject, 3), 0u);
    const auto writes = usb.hid(id, 0).writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0][6], 0xA2);
    EXPECT_EQ(clock.count(300ms), 2);
}

TEST_F(ProjectorSwitch, AnAbsentSwitchCostsNothing)
{
    EXPECT_EQ(projector::initProject(linkObject, 1), 0u);
    EXPECT_EQ(clock.sleptByThisThread(), 0us);   // the link's own threads sleep meanwhile
    EXPECT_EQ(link::transport.linkInfoCode.load(), 0);
}

TEST_F(ProjectorSwitch, ASendFailureIsReportedAndTheTouchDeviceKeepsWorking)
{
    const auto id = plugSwitch();
    usb.hid(id, 0).failWrites(platform::IoReturn::NotResponding);
    EXPECT_NE(projector::initProject(linkObject, 2), 0u);
    // The failure shows only in the returned status, the info code and the log. The error code and
    // failed flag of the touch link must stay 0, because the switch shares the transport state
    // with it.
    EXPECT_EQ(link::transport.linkInfoCode.load(), 312);
    EXPECT_EQ(link::transport.usbErrorCode.load(), 0);
    EXPECT_EQ(link::transport.linkFailed.load(), 0);
    EXPECT_FALSE(log.lines().empty());
    // Earlier writes from the link start are dropped, so the count of 1 below belongs to this
    // command alone.
    touch.hid().clearWrites();
    EXPECT_EQ(commands::send(linkObject, commands::PixelThreshold(0, 1)), 1);
    EXPECT_EQ(touch.hid().writeCount(), 1u);
}

} // namespace
} // namespace tessivane::testing
