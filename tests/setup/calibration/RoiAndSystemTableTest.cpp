// The ROI reader's tiles and the system-table reads, on the simulated device and virtual time.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "platform/testing/FakeImageFileWriter.h"
#include "tests/setup/device/LinkTestSupport.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessivane::testing {
namespace {

class RoiAndSystemTableTest : public LinkEnvironment {
protected:
    RoiAndSystemTableTest() : device(usb, 1280)
    {
        commands::resetReadBack();
        link::device.devicePid = 1280;
        link::device.pidRangeLimit = 1296;
        link::device.sensorWidth = 640;
        link::device.sensorHeight = 480;
        link::device.linkEditionIndex = 0;
        device.setSensorSize(640, 480);
        EXPECT_EQ(linkObject.startHIDMode(), 0);
        device.hid().clearWrites();
    }
    ~RoiAndSystemTableTest() override
    {
        linkObject.stopLinkThreads();
        commands::resetReadBack();
    }
    std::vector<std::vector<int>> heads(int count)
    {
        std::vector<std::vector<int>> out;
        for (const auto& w : device.hid().writes())
            out.emplace_back(w.begin(), w.begin() + count);
        return out;
    }
    // The debug picture is handed to a fake writer: a real background write could still be
    // encoding when the test's process ends.
    platform::testing::FakeImageFileWriter pictures;
    platform::Services::Override<platform::ImageFileWriter> usePictures{pictures};

    SimulatedVQ3Device device;
    EventGeneratorVQ3 linkObject;
};

TEST_F(RoiAndSystemTableTest, ARegionTwoTilesWideReadsThreeTilesAcrossThenEndsTheStream)
{
    const int starts = linkObject.pointsThreadStarts();
    const auto image = linkObject.ReadROIprview(0, 100, 200, 228, 264);
    // x = 100, 164, 228 (the end column included), one row at y = 200.
    EXPECT_EQ(heads(8), (std::vector<std::vector<int>>{{0x04, 0x01, 0x02, 0x00, 100, 0, 200, 0},
                                                       {0x04, 0x01, 0x02, 0x00, 164, 0, 200, 0},
                                                       {0x04, 0x01, 0x02, 0x00, 228, 0, 200, 0},
                                                       {0x04, 0x00, 0x02, 0x00, 0, 0, 0, 0}}));
    ASSERT_EQ(image.size(), 640u * 480u);
    EXPECT_NE(image[200 * 640 + 100], 0);   // the first tile's bytes are in place
    EXPECT_EQ(image[0], 0);
    // The points thread ran again afterwards, and no debug image was asked for.
    EXPECT_EQ(linkObject.pointsThreadStarts(), starts + 1);
    EXPECT_EQ(link::points.pointsPollingPaused.load(), 0);
    EXPECT_FALSE(log.contains("ROI.tiff"));
}

TEST_F(RoiAndSystemTableTest, ATileThatNeverComesEndsTheReadAfterItsTimeOutAndThePointsThreadRunsAgain)
{
    const int starts = linkObject.pointsThreadStarts();
    // With the device gone the transport sends nothing and counts no tile.
    link::device.autoFormMode = 0;
    // The reader's own waiting, on this thread. The link's points thread sleeps on the same
    // virtual clock until the reader stops it and again once it is started at the end, so
    // the clock's time says nothing about the reader.
    const auto before = clock.sleptByThisThread();
    const auto image = linkObject.ReadROIprview(1, 0, 0, 128, 64);
    const auto waited = clock.sleptByThisThread() - before;
    EXPECT_GE(waited, EventGeneratorVQ3::kRoiTileTimeout);
    // One time-out, give or take a poll, not one for each tile left.
    EXPECT_LT(waited, EventGeneratorVQ3::kRoiTileTimeout + std::chrono::milliseconds(100));
    EXPECT_EQ(image.size(), 640u * 480u);
    EXPECT_TRUE(log.contains("did not come"));
    ASSERT_EQ(pictures.writes().size(), 1u);
    EXPECT_NE(pictures.writes()[0].path.find("ROI.tiff"), std::string::npos);
    EXPECT_EQ(linkObject.pointsThreadStarts(), starts + 1);
    EXPECT_EQ(link::points.pointsPollingPaused.load(), 0);
}

TEST_F(RoiAndSystemTableTest, TheSystemTableIsSevenReadsHalfASecondApart)
{
    device.setReplyEdit([](const platform::HidReport& c, platform::HidReport& reply) {
        if (c[0] == 0x12)
            for (int i = 0; i < 32; ++i)
                reply[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(c[2] + i);
    });
    clock.clear();
    linkObject.getSystemCalibrAndMask();
    std::vector<std::vector<int>> expected;
    for (int k = 0; k < 7; ++k) {
        const int offset = 96 + 128 * k;
        expected.push_back({0x12, 0x00, offset & 0xFF, offset >> 8});
    }
    EXPECT_EQ(heads(4), expected);
    int pauses = 0;
    for (auto d : clock.sleepsOfThisThread())
        pauses += d == std::chrono::milliseconds(500);
    EXPECT_EQ(pauses, 7);
    const auto table = link::tables().with([](const link::Tables& t) { return t.systemTable; });
    EXPECT_EQ(table[0], 96);
    EXPECT_EQ(table[31], 96 + 31);
    EXPECT_EQ(table[32 * 6], (864 & 0xFF));
}

} // namespace
} // namespace tessivane::testing
