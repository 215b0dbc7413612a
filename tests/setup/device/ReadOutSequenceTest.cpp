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
        auto& l = EventGeneratorVQ3::sharedEventGeneratorVQ3();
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
    EXPECT_EQ(controller().ReadDefValue(), 1);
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

TEST_F(ReadOutSequenceTest, ADeviceOfAnotherProductLineEndsTheProgramAtTheFirmwareVersion)
{
    start();
    device.setFpgaMain(7);   // edition 12, whose FPGA main version is 9
    EXPECT_EQ(controller().ReadDefValue(), 0);
    ASSERT_TRUE(exit.status().has_value());
    EXPECT_EQ(*exit.status(), 1);
    EXPECT_EQ(exit.calls(), 1);
    EXPECT_EQ(device.hid().writeCount(), 1u);   // nothing was written into the device
    EXPECT_EQ(ui::uiReady.load(), 0);
}

} // namespace
} // namespace tessivane::testing
