// The HID link's start, the link's pause rule and the USB matching server.
#include "tests/setup/device/LinkTestSupport.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

namespace tessivane::testing {
namespace {

TEST(SleepTime, TruncatesToUnitsOfFiftyMicroseconds)
{
    // One unit of x is 5 ms, cut down to whole hundredths: 0.0899 holds 8 hundredths, and 8 times
    // 50 gives 400 microseconds, not 450. Zero and negative values give no pause.
    const struct {
        double x;
        std::int64_t micros;
    } cases[] = {
        {0.01, 50},     {0.035, 150},    {0.05, 250},       {0.0899, 400},     {0.1, 500},
        {0.488157, 2400}, {0.5, 2500},   {0.8999, 4450},    {1.0, 5000},       {2.0, 10000},
        {2.697, 13450}, {4.495, 22450},  {8.99, 44950},     {10, 50000},       {44.95, 224750},
        {89.9, 449500}, {0, 0},          {-1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EventGeneratorVQ3::sleepTimeDuration(c.x).count(), c.micros) << c.x;
}

class HidLinkTest : public LinkEnvironment {
protected:
    static constexpr std::uint16_t kPid = 1280;
    // The link looks for this product id, so it has to be set before any start.
    HidLinkTest() { link::device.devicePid = kPid; }
    EventGeneratorVQ3 linkObject;
};

TEST_F(HidLinkTest, ADeviceWithoutItsInterfaceOneOrWithOtherIdsHasNoService)
{
    platform::testing::SimulatedDeviceSpec noInterfaceOne;
    noInterfaceOne.vendorId = 0x1C4D;
    noInterfaceOne.productId = kPid;
    // Interfaces 0 and 2 exist but 1 does not, so a link that took just any interface would
    // wrongly succeed.
    noInterfaceOne.hidInterfaces = {{0, {}, {}}, {2, {}, {}}};
    platform::testing::SimulatedDeviceSpec wrongIds = noInterfaceOne;
    // Interface 1 is present here but carries product id 1281 instead of 1280; the device's own id
    // still matches.
    wrongIds.hidInterfaces = {{0, {}, {}}, {1, {}, std::uint16_t{1281}}};

    for (const auto* spec : {&noInterfaceOne, &wrongIds}) {
        // The failure of the first case leaves its code and flag set, so the state is reset and
        // the product id set again before the second.
        link::resetLinkState();
        link::device.devicePid = kPid;
        const auto id = usb.plug(*spec);
        EXPECT_EQ(linkObject.startHIDMode(), 1);
        EXPECT_EQ(link::transport.linkInfoCode.load(), 310);
        EXPECT_EQ(link::transport.linkFailed.load(), 1);
        EXPECT_EQ(linkObject.HidStart(), 0);
        EXPECT_EQ(linkObject.ErrorMessage(), "error. HID device null. ");
        // Unplugged so that the next case finds only its own device.
        usb.unplug(id);
    }
}

TEST_F(HidLinkTest, TheFirstStartResendsNothingAndALaterStartResendsTheLastCommandOnce)
{
    SimulatedVQ3Device device(usb, kPid);
    ASSERT_EQ(linkObject.startHIDMode(), 0);
    EXPECT_NE(linkObject.HidStart(), 0);
    auto writes = device.hid().writes();
    // Stops the test on a wrong count, because the next line reads the first element.
    ASSERT_EQ(writes.size(), 1u);   // only the start's own nine-point read
    EXPECT_EQ(writes[0], report({0xFE, 0x00, 0x20, 0x09}));

    // The last command was the nine-point read: it still goes out again, and the start's
    // read after it is not swallowed by the repeat filter.
    device.hid().clearWrites();
    ASSERT_EQ(linkObject.startHIDMode(), 0);
    writes = device.hid().writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], report({0xFE, 0x00, 0x20, 0x09}));
    EXPECT_EQ(writes[1], report({0xFE, 0x00, 0x20, 0x09}));

    // With this at 0 every command reports 0; it is set so that the 1 below means the device took
    // the command.
    link::transport.maskValid = 1;
    const auto command = report({0x03, 0x31, 0x20, 0x00});
    ASSERT_EQ(linkObject.command_dataBytes(command.data(), 4), 1);
    device.hid().clearWrites();
    ASSERT_EQ(linkObject.startHIDMode(), 0);
    writes = device.hid().writes();
    ASSERT_GE(writes.size(), 1u);
    EXPECT_EQ(writes[0], command);
    // Sent first and exactly once: the start must not send it again after its own read.
    EXPECT_EQ(std::count(writes.begin(), writes.end(), command), 1);
}

TEST_F(HidLinkTest, AStartSendsAgainOnlyACommandTheDeviceTookAndAsACommandOfItsOwn)
{
    SimulatedVQ3Device device(usb, kPid);
    ASSERT_EQ(linkObject.startHIDMode(), 0);
    link::transport.maskValid = 1;
    const auto record = report({0xFE, 0x01, 0x20, 0x09, 0x11, 0x22});
    // Byte 1 tells this write from the nine-point read, which has 0x00 there, so the start's own
    // read is still answered while the fault is set.
    const auto recordWrite = [](const platform::HidReport& c) { return c[0] == 0xFE && c[1] == 0x01 && c[2] == 0x20; };

    // A write the device did not take, and one it refused, are given up: no start sends them.
    for (const char* fault : {"unanswered", "refused"}) {
        SCOPED_TRACE(fault);
        if (std::string(fault) == "unanswered")
            device.setUnanswered(recordWrite);
        else
            device.refuseNext();
        // maskValid is 1, so this 0 comes from the fault and not from the missing mask command.
        ASSERT_EQ(linkObject.command_dataBytes(record.data(), 64), 0);
        // Lifted before the start, so that a resent record would be answered normally and its
        // absence from the writes is the link's own decision.
        device.setUnanswered(nullptr);
        device.hid().clearWrites();
        ASSERT_EQ(linkObject.startHIDMode(), 0);
        const auto writes = device.hid().writes();
        EXPECT_EQ(std::count(writes.begin(), writes.end(), record), 0);
    }

    // What the start sends is the last command taken, not whatever the shared buffer holds,
    // and its reply is read like any command's: it does not answer the next one.
    const auto taken = report({0x03, 0x31, 0x20, 0x00});
    ASSERT_EQ(linkObject.command_dataBytes(taken.data(), 4), 1);
    // Puts other bytes into the shared buffer after the last successful command; a start that
    // resent the buffer would send the record.
    linkObject.setOutputReportBuffer(record);
    device.hid().clearWrites();
    ASSERT_EQ(linkObject.startHIDMode(), 0);
    auto writes = device.hid().writes();
    ASSERT_GE(writes.size(), 1u);
    EXPECT_EQ(writes[0], taken);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), record), 0);
    // Shows that the resent command was completed; left busy, its reply could be taken for the
    // answer to a later command.
    EXPECT_FALSE(link::transport.commandBusy.load());
}

TEST_F(HidLinkTest, ARestartOnALiveLinkKeepsOneOpenNodeAndOnePointsThread)
{
    SimulatedVQ3Device device(usb, kPid);
    ASSERT_EQ(linkObject.startHIDMode(), 0);
    ASSERT_EQ(linkObject.startHIDMode(), 0);
    EXPECT_TRUE(linkObject.mainQueueExists());
    // Counts starts over the object's whole life, so a thread stopped and started again would give
    // 2.
    EXPECT_EQ(linkObject.pointsThreadStarts(), 1);
    // One open in total and one session still open mean that the second start used the existing
    // node and did not close and reopen it.
    EXPECT_EQ(device.hid().openCount(), 1);
    EXPECT_EQ(device.hid().openSessions(), 1);
}

TEST_F(HidLinkTest, APendingStatusCodeLeavesHidStartAtZero)
{
    SimulatedVQ3Device device(usb, kPid);
    // The start itself still succeeds with 0; only HidStart is held back by the pending code.
    link::transport.linkInfoCode = 21;   // a gain-table upload is running
    EXPECT_EQ(linkObject.startHIDMode(), 0);
    EXPECT_EQ(linkObject.HidStart(), 0);
}

TEST_F(HidLinkTest, AnOpenFailureIsReportedOnceAndAnswersItsLowByte)
{
    SimulatedVQ3Device device(usb, kPid);
    device.hid().failOpen(platform::IoReturn::NoDevice);
    // NoDevice is 0xE00002C0 in IOKit; its low byte 0xC0 is 192, which reads as -64 in a signed
    // byte.
    EXPECT_EQ(linkObject.startHIDMode(), -64);
    EXPECT_EQ(link::transport.linkInfoCode.load(), 307);
    EXPECT_EQ(link::transport.linkFailed.load(), 1);
    EXPECT_EQ(linkObject.startHIDMode(), -64);
    // Both starts failed with the same answer, but only the first was logged.
    EXPECT_EQ(log.lines().size(), 1u);
    // The points thread is started only once the device is open, so a failed open leaves none
    // behind.
    EXPECT_EQ(linkObject.pointsThreadStarts(), 0);
}

TEST_F(HidLinkTest, TheStartReadsTheCalibrationPointsBackInGridOrder)
{
    SimulatedVQ3Device device(usb, kPid);
    // Each of the nine slots takes 6 bytes, with x at offset 0 and y at offset 2, so 54 of the 60
    // bytes are used and the others stay 0.
    std::array<std::uint8_t, 60> record{};
    for (int slot = 0; slot < 9; ++slot) {
        record[static_cast<std::size_t>(6 * slot)] = static_cast<std::uint8_t>(slot);       // x = slot
        record[static_cast<std::size_t>(6 * slot + 2)] = static_cast<std::uint8_t>(100 + slot);
    }
    device.setRecordBytes(record);
    ASSERT_EQ(linkObject.startHIDMode(), 0);
    const auto points = linkObject.calibrationPointsFromFlash();
    ASSERT_EQ(points.size(), 9u);
    // Entry k names the slot that supplies point k. For k = 1 that is slot 5, so the second point
    // must be (5, 105).
    const int order[9] = {0, 5, 1, 4, 6, 8, 2, 7, 3};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(points[static_cast<std::size_t>(k)], (link::DevicePoint{double(order[k]), double(100 + order[k])}));
}

} // namespace
} // namespace tessivane::testing
