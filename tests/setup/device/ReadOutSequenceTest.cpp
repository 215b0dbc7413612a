// The device read-out the setup program runs for every attached device, command by command,
// against the simulated device: it completes, fills the register cache and the firmware
// record, re-chooses the edition from the FPGA version and does not end the program.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "tests/setup/device/LinkTestSupport.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

#include <vector>

namespace tessivane::testing {
namespace {

using platform::PropertyList;

class ReadOutSequenceTest : public LinkEnvironment {
protected:
    static constexpr std::uint16_t kPid = 1280;
    static constexpr int kCurtain = 192;

    ReadOutSequenceTest() : device(usb, kPid)
    {
        commands::resetReadBack();
        link::device.devicePid = kPid;
        link::device.pidRangeLimit = 1296;
        link::device.sensorWidth = 1280;
        link::device.sensorHeight = 720;
        // Thirteen editions; this build is edition 12, which a device with FPGA main version 4
        // turns into edition 6 (hardware variant 3: the read-out writes the mask).
        PropertyList vq, fpga, variants, hdmi, offsets;
        for (int i = 0; i < 13; ++i) {
            fpga.append(i == 6 ? 4 : 9);
            variants.append(i == 6 ? 3 : 1);
            hdmi.append(i == 6);
            PropertyList o;
            o.set("x", 20.0);
            o.set("y", 20.0);
            offsets.append(o);
        }
        vq.set("ControlNumberType", 12);
        vq.set("fpgaVerMain", fpga);
        vq.set("TessivaneType", variants);
        vq.set("Projector_with_HDMI3", hdmi);
        vq.set("MaskManucalOffset", offsets);
        link::tables().with([&](link::Tables& t) { t.editionSettings = vq; });
        link::device.linkEditionIndex = 12;
        device.setFpgaMain(4);
        EXPECT_EQ(linkObject.startHIDMode(), 0);
        device.hid().clearWrites();
    }
    ~ReadOutSequenceTest() override
    {
        linkObject.stopLinkThreads();
        commands::resetReadBack();
    }

    bool editionFlag(const char* key)
    {
        return link::tables().with([&](link::Tables& t) {
            return t.editionSettings.get(key).at(static_cast<std::size_t>(link::device.linkEditionIndex.load())).boolean();
        });
    }

    // The read-out's commands, in the controller's order; their results are not looked at.
    void readOut()
    {
        auto& l = linkObject;
        ASSERT_NE(l.HidStart(), 0);
        l.GetFWVersion();
        ASSERT_FALSE(exit.status().has_value());
        const bool newer = link::device.devicePid.load() >= 1280 && link::device.devicePid.load() <= link::device.pidRangeLimit.load();
        const int variant = link::device.hardwareVariant.load();

        l.UpdateExposureTime(16, 0);
        l.ADGAGC(32, 64);
        l.AWBGain(48, 0);
        if (newer) {
            l.SnrGain(96, 0);
            l.gainMain(112, 0);
            if (editionFlag("Projector_with_HDMI3"))
                l.Projector_with_HDMI3();
            l.SW_INFO(0, 0);
        }
        l.UpdatePhotoMode(240, 0, 0, 0);
        l.CeilingFrontProjection(64, 0, 0);
        l.ExposureTrigger(0, 0, kCurtain);
        if (variant >= 3 && variant <= 6) {
            l.ImageMask(1, 1, 0, nullptr);
            EventGeneratorVQ3::sleepTime(44.95);
            l.SaveActiveSetting(1);
            EventGeneratorVQ3::sleepTime(44.95);
        }
        l.ImageMask(0, 1, 0, nullptr);
        l.QuantizerSetting(0, 0, 0, 0, 0);
        l.RegionGain(0, 0);
        l.DeviceModeTP(0, 0, 1);
        l.BackgroundRenoval(0, 0, 0);
        l.PixelThreshold(0, 4);
        l.LensCalibrationDriverlessModeEnable(0, 0, 0, 0, 0);
        l.Projector_Features(0);
    }

    SimulatedVQ3Device device;
    EventGeneratorVQ3 linkObject;
};

TEST_F(ReadOutSequenceTest, TheReadOutCompletesInOrderWithoutEndingTheProgram)
{
    readOut();
    EXPECT_FALSE(exit.status().has_value());
    EXPECT_EQ(link::device.linkEditionIndex.load(), 6);   // FPGA main version 4
    EXPECT_EQ(link::device.hardwareVariant.load(), 3);

    // Group, rw or register code and sub-command of every command the device received.
    std::vector<std::vector<int>> sent;
    for (const auto& w : device.hid().writes())
        sent.push_back({w[0], w[1], w[2]});
    const std::vector<std::vector<int>> expected = {
        {0x04, 0x00, 0x00},   // firmware version
        {0x03, 0x10, 0x00}, {0x03, 0x20, 0x40}, {0x03, 0x30, 0x00},
        {0x03, 0x60, 0x00}, {0x03, 0x70, 0x00}, {0x05, 0x00, 0x0D}, {0xFE, 0x00, 0x28},
        {0x03, 0xF0, 0x00}, {0x03, 0x40, 0x00}, {0x04, 0x00, 0x01},
        {0x04, 0x01, 0x04}, {0xFE, 0x01, 0x30},   // the mask written, the settings saved
        {0x04, 0x00, 0x04}, {0x04, 0x00, 0x10}, {0x04, 0x00, 0x0C}, {0xFE, 0x00, 0x05},
        {0x04, 0x00, 0x1C}, {0x04, 0x00, 0x12}, {0xFE, 0x00, 0x10}, {0x05, 0x00, 0x01},
    };
    EXPECT_EQ(sent, expected);

    // What the controller takes over afterwards.
    const auto readBack = commands::readBack();
    EXPECT_EQ(readBack.firmwareArea[9], 4);
    EXPECT_EQ(readBack.registerCache[39], kCurtain);
    EXPECT_EQ(readBack.registerCache[20], 1280 / 8);   // the device's mask points
    EXPECT_EQ(link::device.mountingMode.load(), 1);
    // The simulated device lays its mask out for eight points: on this four-corner model its
    // P2 sits on the top edge's middle, so the check fails and the default rectangle takes
    // the table's place. Later commands report 0, which the read-out does not look at.
    EXPECT_EQ(link::transport.maskValid.load(), 0);
    std::array<std::uint8_t, 60> table;
    link::tables().with([&](link::Tables& t) { table = t.maskTable; });
    EXPECT_EQ((std::vector<int>(table.begin(), table.begin() + 4)), (std::vector<int>{1024 & 0xFF, 1024 >> 8, 576 & 0xFF, 576 >> 8}));
    EXPECT_EQ(commands::send(linkObject, commands::PixelThreshold(0, 4)), 0);
    EXPECT_EQ(device.hid().writes().back()[2], 0x12);   // sent and answered all the same
}

TEST_F(ReadOutSequenceTest, ADeviceOfAnotherProductLineEndsTheReadOutAtTheFirmwareVersion)
{
    device.setFpgaMain(7);   // edition 12, whose FPGA main version is 9
    commands::readFirmwareVersion(linkObject);
    ASSERT_TRUE(exit.status().has_value());
    EXPECT_NE(*exit.status(), 0);
    EXPECT_EQ(device.hid().writeCount(), 1u);   // nothing was written into the device
}

} // namespace
} // namespace tessivane::testing
