// The device read-out the setup program runs for every attached device, run by the controller
// against the simulated device: it completes in order, fills the register cache and the
// firmware record, re-chooses the edition from the FPGA version, and ends the program, with a
// failure status and nothing written, for a device of another product line.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "tests/setup/app/ControllerTestSupport.h"

#include <vector>

namespace tessivane::testing {
namespace {

using platform::PropertyList;

class ReadOutSequenceTest : public ControllerEnvironment {
protected:
    static constexpr std::uint16_t kPid = 1280;
    static constexpr int kCurtain = 192;

    ReadOutSequenceTest()
    {
        // Thirteen editions; this build is edition 12, which a device with FPGA main version 4
        // turns into edition 6 (hardware variant 3, a four-corner touch area).
        PropertyList fpga, variants, hdmi, offsets, pids, widths, heights;
        for (int i = 0; i < 13; ++i) {
            fpga.append(i == 6 ? 4 : 9);
            variants.append(i == 6 ? 3 : 1);
            hdmi.append(i == 6);
            PropertyList o;
            o.set("x", 20.0);
            o.set("y", 20.0);
            offsets.append(o);
            pids.append(kPid);
            widths.append(1280);
            heights.append(720);
        }
        vq.set("ControlNumberType", 12);
        vq.set("fpgaVerMain", fpga);
        vq.set("TessivaneType", variants);
        vq.set("Projector_with_HDMI3", hdmi);
        vq.set("MaskManucalOffset", offsets);
        vq.set("pidTypesum", pids);
        PropertyList size;
        size.set("IMAGE_WIDTH", widths);
        size.set("IMAGE_HEIGHT", heights);
        vq.set("ImageSize", size);
        writeLists();
    }

    // The link started with the device, and the controller's edition and model as start-up
    // leaves them.
    EventGeneratorVQ3& start()
    {
        device.setFpgaMain(4);
        auto& l = link();
        controller();
        ui::devicePid = kPid;
        ui::uiReady = 1;
        device.hid().clearWrites();
        return l;
    }

    SimulatedVQ3Device device{usb, kPid};
};

TEST_F(ReadOutSequenceTest, TheReadOutCompletesInOrderWithoutEndingTheProgram)
{
    start();
    EXPECT_EQ(readOut(), 1);
    EXPECT_FALSE(exit.status().has_value());
    EXPECT_EQ(ui::editionIndex.load(), 6);   // FPGA main version 4
    EXPECT_EQ(ui::hardwareVariant.load(), 3);
    EXPECT_EQ(link::device.linkEditionIndex.load(), 6);

    // The touch area had not been read from this device: it is read first, then written back
    // and saved.
    const std::vector<std::vector<int>> expected = {
        {0x04, 0x00, 0x00},   // firmware version
        {0x03, 0x10, 0x00}, {0x03, 0x20, 0x40}, {0x03, 0x30, 0x00},
        {0x03, 0x60, 0x00}, {0x03, 0x70, 0x00}, {0x05, 0x00, 0x0D}, {0xFE, 0x00, 0x28},
        {0x03, 0xF0, 0x00}, {0x03, 0x40, 0x00}, {0x04, 0x00, 0x01},
        {0x04, 0x00, 0x04},   // the touch area read before anything is written
        {0x04, 0x01, 0x04}, {0xFE, 0x01, 0x30},   // the mask written, the settings saved
        {0x04, 0x00, 0x04}, {0x04, 0x00, 0x10}, {0x04, 0x00, 0x0C}, {0xFE, 0x00, 0x05},
        {0x04, 0x00, 0x1C}, {0x04, 0x00, 0x12}, {0xFE, 0x00, 0x10}, {0x05, 0x00, 0x01},
    };
    EXPECT_EQ(signatures(device.hid().writes()), expected);

    // What the controller takes over afterwards.
    const auto readBack = commands::readBack();
    EXPECT_EQ(readBack.firmwareArea[9], 4);
    EXPECT_EQ(ui::snapshot().firmwareVersionRecord[9], 4);
    EXPECT_EQ(readBack.registerCache[39], kCurtain);
    EXPECT_EQ(link::device.mountingMode.load(), 1);
    // The simulated device starts with its mask laid out for eight points: on this
    // four-corner model its P2 sits on the top edge's middle, so the first check fails and the
    // default rectangle takes the table's place. The rectangle is written back; the device
    // keeps it, and the read after the save gives it back and passes the check.
    EXPECT_EQ(link::transport.maskValid.load(), 1);
    std::array<std::uint8_t, 60> table;
    link::tables().with([&](link::Tables& t) { table = t.maskTable; });
    EXPECT_EQ((std::vector<int>(table.begin(), table.begin() + 4)), (std::vector<int>{1024 & 0xFF, 1024 >> 8, 576 & 0xFF, 576 >> 8}));
    const auto kept = device.memory().mask();
    EXPECT_TRUE(std::equal(kept.begin(), kept.begin() + 16, table.begin()));
}

TEST_F(ReadOutSequenceTest, WithLateRepliesTheReadOutsValuesAreTheDevicesAndTheStoredTouchAreaIsKept)
{
    // A four-corner model that keeps its own touch area; each register answers its own value.
    const auto stored = SimulatedVQ3Memory::fourCornerMask(1280, 720);
    device.setMaskCells(stored);
    device.setReplyEdit([](const platform::HidReport& c, platform::HidReport& r) {
        if (c[0] == 0x03 && (c[1] & 1) == 0)
            r[2] = static_cast<std::uint8_t>(0x30 + (c[1] >> 4));
    });
    start();
    ASSERT_EQ(readOut(), 1);
    const auto onTime = commands::readBack().registerCache;
    EXPECT_EQ(onTime[30], 4);   // the pixel threshold
    EXPECT_EQ(onTime[2], 0x31);
    EXPECT_EQ(onTime[0], 0x32);

    for (const auto delay : {40ms, 85ms}) {
        SCOPED_TRACE(delay.count());
        commands::resetReadBack();
        ui::maskReadThisConnection = 0;   // as at a new connection
        device.setReplyDelay(delay);
        ASSERT_EQ(readOut(), 1);
        EXPECT_EQ(commands::readBack().registerCache, onTime);
        const auto kept = device.memory().mask();
        EXPECT_TRUE(std::equal(stored.begin(), stored.end(), kept.begin()));
        device.setReplyDelay(0us);
    }
}

TEST_F(ReadOutSequenceTest, NothingIsWrittenOnTheStrengthOfAMaskReadThatWasNotAnswered)
{
    const auto stored = SimulatedVQ3Memory::fourCornerMask(1280, 720);
    device.setMaskCells(stored);
    device.setUnanswered([](const platform::HidReport& c) { return c[0] == 0x04 && c[1] == 0x00 && c[2] == 0x04; });
    start();
    readOut();
    auto sent = signatures(device.hid().writes());
    EXPECT_EQ(std::count(sent.begin(), sent.end(), std::vector<int>{0x04, 0x01, 0x04}), 0);
    EXPECT_EQ(device.memory().maskWrites(), 0);
    EXPECT_EQ(ui::maskReadThisConnection.load(), 0);

    // The next read-out reads again, and then writes the device's own table back.
    device.setUnanswered(nullptr);
    device.hid().clearWrites();
    ASSERT_EQ(readOut(), 1);
    sent = signatures(device.hid().writes());
    const auto read = std::find(sent.begin(), sent.end(), std::vector<int>{0x04, 0x00, 0x04});
    const auto written = std::find(sent.begin(), sent.end(), std::vector<int>{0x04, 0x01, 0x04});
    EXPECT_LT(read, written);
    ASSERT_NE(written, sent.end());
    EXPECT_EQ(ui::maskReadThisConnection.load(), 1);
    const auto kept = device.memory().mask();
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), kept.begin()));
}

TEST_F(ReadOutSequenceTest, ADeviceOfAnotherProductLineEndsTheProgramAtTheFirmwareVersion)
{
    start();
    device.setFpgaMain(7);   // edition 12, whose FPGA main version is 9
    EXPECT_EQ(readOut(), 0);
    ASSERT_TRUE(exit.status().has_value());
    EXPECT_EQ(*exit.status(), 1);
    EXPECT_EQ(exit.calls(), 1);
    EXPECT_EQ(device.hid().writeCount(), 1u);   // nothing was written into the device
    EXPECT_EQ(ui::uiReady.load(), 0);
}

} // namespace
} // namespace tessivane::testing
