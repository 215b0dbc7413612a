// The command set: the bytes of every command, and the parsing of the device's replies into
// the register cache, the firmware record, the mask table and the calibration read-back.
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "tests/setup/device/LinkTestSupport.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

#include <functional>
#include <vector>

namespace tessivane::testing {
namespace {

using commands::Command;
using platform::PropertyList;

// Widens the first n bytes to int, so that they compare with the plain int lists below and a
// mismatch prints as numbers, not characters. n must not exceed the size of the report.
std::vector<int> prefix(const Command& c, std::size_t n)
{
    return std::vector<int>(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// Checks three things per command: the leading bytes, the byte count, and that the remainder of
// the 64-byte report is zero, so no stale value can travel behind a short command.
TEST(CommandBytes, EveryCommandSendsItsBytesAndCount)
{
    // Each byte carries its own position (0xA0, 0xA1, up to 0xBF), so a chunk copied with a shift
    // would show.
    std::uint8_t data[32];
    for (int i = 0; i < 32; ++i)
        data[i] = static_cast<std::uint8_t>(0xA0 + i);
    struct Case {
        const char* name;
        Command command;
        std::vector<int> bytes;   // the rest of the report is zero
        int count;
    };
    // Two-byte arguments go out low byte first: exposure 0x1234 becomes 0x34, 0x12 and gain offset
    // 0x140 becomes 0x40, 0x01. The gain commit gets the same offset and data as the chunk write
    // but must send neither. Reset and reboot share the same bytes.
    const Case cases[] = {
        {"exposure", commands::UpdateExposureTime(0x11, 0x1234), {0x03, 0x11, 0x34, 0x12}, 10},
        {"AD gain", commands::ADGAGC(0x21, 0x0102), {0x03, 0x21, 0x02, 0x01}, 10},
        {"AWB gain", commands::AWBGain(0x30, 0), {0x03, 0x30}, 10},
        {"ceiling/front", commands::CeilingFrontProjection(0x41, 1, 0), {0x03, 0x41, 0x01, 0x00}, 10},
        {"SNR gain", commands::SnrGain(0x61, 0x300), {0x03, 0x61, 0x00, 0x03}, 10},
        {"main gain", commands::gainMain(0x71, 5), {0x03, 0x71, 0x05}, 10},
        {"shutter", commands::ShutterControl(0xE1, 2), {0x03, 0xE1, 0x02}, 10},
        {"photo mode", commands::UpdatePhotoMode(0xF1, 1, 2, 3), {0x03, 0xF1, 1, 2, 3}, 10},
        {"exposure trigger", commands::ExposureTrigger(1, 1, 0xC0),
         {0x04, 0x01, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0}, 15},
        {"ROI", commands::ROIprview(0x123, 0x45, 1), {0x04, 0x01, 0x02, 0x00, 0x23, 0x01, 0x45, 0x00}, 64},
        {"region gain", commands::RegionGain(1, 7), {0x04, 0x01, 0x0C, 0x07}, 10},
        {"quantizer", commands::QuantizerSetting(1, 1, 40, 30, 20), {0x04, 0x01, 0x10, 0x00, 1, 40, 30, 20}, 10},
        {"pixel threshold", commands::PixelThreshold(0, 9), {0x04, 0x00, 0x12, 0x09}, 10},
        {"background", commands::BackgroundRenoval(1, 1, 0x0203), {0x04, 0x01, 0x1C, 0x01, 0x03, 0x02}, 10},
        {"firmware", commands::GetFWVersion(), {0x04, 0x00, 0x00, 0x00}, 8},
        {"source select", commands::Projector_source_select(3), {0x05, 0x01, 0x02, 0x00, 0x03}, 10},
        {"HDMI3", commands::Projector_with_HDMI3(), {0x05, 0x00, 0x0D, 0x00}, 10},
        {"features read", commands::Projector_Features(0), {0x05, 0x00, 0x01, 0x00}, 20},
        {"features write", commands::Projector_Features(7), {0x05, 0x01, 0x01, 0x00}, 20},
        {"gain chunk write", commands::GainTableOperationFeatures(1, 0x140, data), {0x12, 0x01, 0x40, 0x01, 0xA0, 0xA1}, 36},
        {"gain commit", commands::GainTableOperationFeatures(2, 0x140, data), {0x12, 0x02, 0x00, 0x00}, 36},
        {"gain read", commands::ReadGainTableOperationFeatures(96), {0x12, 0x00, 0x60, 0x00}, 4},
        {"device mode", commands::DeviceModeTP(1, 2, 3), {0xFE, 0x01, 0x05, 2, 3}, 10},
        {"lens", commands::LensCalibrationDriverlessModeEnable(1, 1, 0, 6, 3),
         {0xFE, 0x01, 0x10, 0x00, 0x01, 0x00, 0x06, 0x00, 0x03, 0x0A}, 10},
        {"SW info", commands::SW_INFO(1, 4), {0xFE, 0x01, 0x28, 0x00, 0x35, 0x04}, 10},
        {"save setting", commands::SaveActiveSetting(2), {0xFE, 0x02, 0x30}, 10},
        {"reset", commands::ResetUSBDriver(), {0xFE, 0x01, 0xE0}, 10},
        {"reboot", commands::ModuleReboot(), {0xFE, 0x01, 0xE0}, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prefix(c.command, c.bytes.size()), c.bytes);
        EXPECT_EQ(c.command.count, c.count);
        std::size_t restStart = c.bytes.size();
        // The 32 data bytes occupy bytes 4 to 35, so the last one, 0xA0 + 31 = 0xBF, sits at byte
        // 35. The zero check then has to start at 36, or it would take the data for stray bytes.
        if (std::string(c.name) == "gain chunk write") {
            EXPECT_EQ(c.command.bytes[35], 0xA0 + 31);
            restStart = 36;
        }
        for (std::size_t i = restStart; i < 64; ++i)
            EXPECT_EQ(c.command.bytes[i], 0) << "byte " << i;
    }
}

// Replies parsed on their own (the link state is reset around each test).
class ReplyParse : public LinkEnvironment {
protected:
    // The read-back is reached through free functions and outlives the fixture. Clearing it before
    // and after keeps values parsed in one test from satisfying an expectation in another.
    ReplyParse() { commands::resetReadBack(); }
    ~ReplyParse() override { commands::resetReadBack(); }

    // The parser gets the command together with the reply, because a reply is accepted or ignored
    // by how it matches what was asked. Tests can therefore pair a command with a reply that does
    // not belong to it.
    static void parse(std::initializer_list<int> command, std::initializer_list<int> reply)
    {
        commands::parseCommandReply(report(command), report(reply));
    }
    static int cache(int i) { return commands::readBack().registerCache[static_cast<std::size_t>(i)]; }

    void setEditionSettings(PropertyList vq)
    {
        // Replaces the whole settings list, so a key missing from vq is missing for the parser
        // too. Tests that want to change one key start from link::editionSettings() instead.
        link::tables().with([&](link::Tables& t) { t.editionSettings = std::move(vq); });
    }
    // Per-edition entries 0..12 of "VQ.plist" for the keys the parsing reads.
    static PropertyList editionList(int controlNumber, const std::vector<int>& fpga, const std::vector<int>& variant)
    {
        // Both vectors are indexed by edition and need 13 entries. The mask offset is {20, 20} for
        // each edition, so the default rectangle does not depend on which edition is chosen.
        PropertyList vq;
        vq.set("ControlNumberType", controlNumber);
        PropertyList f, t, offsets;
        for (int v : fpga)
            f.append(v);
        for (int v : variant)
            t.append(v);
        for (std::size_t i = 0; i < 13; ++i) {
            PropertyList o;
            o.set("x", 20.0);
            o.set("y", 20.0);
            offsets.append(o);
        }
        vq.set("fpgaVerMain", f);
        vq.set("TessivaneType", t);
        vq.set("MaskManucalOffset", offsets);
        return vq;
    }
};

TEST_F(ReplyParse, RepliesFillTheRegisterCacheByGroupAndRegister)
{
    // The second byte's high digit picks the register; the low digit is 0 for a read and 1 for a
    // write. Values are low byte first: 0x34 + 256 * 0x12 = 0x1234. The cache slot has no
    // arithmetic link to the register number, so each pair is spelled out.
    parse({0x03, 0x10}, {0x03, 0x10, 0x34, 0x12});
    EXPECT_EQ(cache(2), 0x1234);
    // A reply to a write fills the cache just as a reply to a read does.
    parse({0x03, 0x21}, {0x03, 0x21, 0x05, 0x01});
    EXPECT_EQ(cache(0), 0x105);
    parse({0x03, 0x30}, {0x03, 0x30, 0x07});
    EXPECT_EQ(cache(1), 7);
    parse({0x03, 0x60}, {0x03, 0x60, 0x01, 0x02});
    EXPECT_EQ(cache(28), 0x201);
    parse({0x03, 0x70}, {0x03, 0x70, 0x09});
    EXPECT_EQ(cache(29), 9);
    parse({0x03, 0xE0}, {0x03, 0xE0, 0x04});
    EXPECT_EQ(cache(14), 4);
    parse({0x03, 0xF0}, {0x03, 0xF0, 1, 2, 3});
    EXPECT_EQ(cache(9), 1);
    EXPECT_EQ(cache(10), 2);
    EXPECT_EQ(cache(11), 3);
    // One reply feeds two distant slots: byte 3 goes to 15 and byte 12 to 39.
    parse({0x04, 0x00, 0x01}, {0x04, 0x00, 0x01, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0x21});
    EXPECT_EQ(cache(15), 6);
    EXPECT_EQ(cache(39), 0x21);
    parse({0x04, 0x00, 0x0C}, {0x04, 0x00, 0x0C, 0x11});
    EXPECT_EQ(cache(16), 0x11);
    // The region gain is kept twice, in the cache and in a field of its own, and both must follow
    // the reply.
    EXPECT_EQ(commands::readBack().regionGainByte, 0x11);
    parse({0x04, 0x00, 0x10, 0x00}, {0x04, 0x00, 0x10, 0x00, 1, 2, 3, 4});
    EXPECT_EQ((std::vector<int>{cache(5), cache(6), cache(7), cache(8)}), (std::vector<int>{1, 2, 3, 4}));
    parse({0x04, 0x00, 0x12}, {0x04, 0x00, 0x12, 0x33});
    EXPECT_EQ(cache(30), 0x33);
    parse({0x04, 0x01, 0x1C}, {0x04, 0x01, 0x1C, 0x01, 0x10, 0x02});
    EXPECT_EQ(cache(3), 1);
    EXPECT_EQ(cache(4), 0x210);
    parse({0x05, 0x00, 0x0D}, {0x05, 0x00, 0x0D, 0x01});
    EXPECT_EQ(cache(40), 1);
    // The two cached words are at bytes 6 and 10, low byte first: 0x02, 0x01 gives 0x102. The raw
    // reply is kept as well under its own byte numbers, which is why 0x99 is found at 19.
    parse({0x05, 0x00, 0x01}, {0x05, 0x00, 0x01, 0x00, 0, 0, 0x02, 0x01, 0, 0, 0x04, 0x03, 0, 0, 0, 0, 0, 0, 0, 0x99});
    EXPECT_EQ(cache(42), 0x102);
    EXPECT_EQ(cache(43), 0x304);
    EXPECT_EQ(commands::readBack().projectorFeatureBytes[19], 0x99);
    // Reply byte 7 is skipped: bytes 4, 5, 6 and 8 go to slots 12, 13, 19 and 41. This is the same
    // layout as the lens command's arguments.
    parse({0xFE, 0x00, 0x10, 0x00}, {0xFE, 0x00, 0x10, 0x00, 1, 2, 3, 0, 4});
    EXPECT_EQ((std::vector<int>{cache(12), cache(13), cache(19), cache(41)}), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ReplyParse, RepliesThatMissTheirConditionLeaveTheCache)
{
    // An accepted reply first puts 1 to 4 in slots 5 to 8, so that a rejected reply can be told
    // from one that was parsed: the 9s after it must not appear.
    parse({0x04, 0x00, 0x10, 0x00}, {0x04, 0x00, 0x10, 0x00, 1, 2, 3, 4});
    parse({0x04, 0x00, 0x10, 0x00}, {0x04, 0x00, 0x10, 0x01, 9, 9, 9, 9});   // r3 != 0
    EXPECT_EQ(cache(5), 1);
    parse({0x04, 0x00, 0x12}, {0x04, 0x00, 0x13, 0x77});                      // other r2
    EXPECT_EQ(cache(30), 0);
    parse({0x03, 0x50}, {0x03, 0x50, 0x77, 0x77});                            // register 5: nothing
    parse({0x03, 0xA0}, {0x03, 0xA0, 0x77, 0x77});
    const auto rb = commands::readBack();
    // Compares the whole cache rather than the slots concerned, so a rejected reply that lands in
    // some unrelated slot is caught too.
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(rb.registerCache[static_cast<std::size_t>(i)], i == 5 ? 1 : i == 6 ? 2 : i == 7 ? 3 : i == 8 ? 4 : 0) << i;
}

// Byte 2 of the reply is cached in slot 17 and byte 3 in slot 18. A ceiling byte of 0 gives
// mounting mode 1, and the nonzero 5 gives mode 3. The mode lives in the link's device state, not
// in the read-back.
TEST_F(ReplyParse, MountingModeFollowsTheCeilingByte)
{
    parse({0x03, 0x40}, {0x03, 0x40, 0x00, 0x01});
    EXPECT_EQ(link::device.mountingMode.load(), 1);
    EXPECT_EQ(cache(18), 1);
    parse({0x03, 0x40}, {0x03, 0x40, 0x05, 0x00});
    EXPECT_EQ(link::device.mountingMode.load(), 3);
    EXPECT_EQ(cache(17), 5);
}

TEST_F(ReplyParse, GainReplyFillsTheChunkOnlyWhenItsHeaderMatches)
{
    // The four header bytes name offset 0x60 = 96, and the data starts at byte 4. With each byte
    // holding its own index, chunk[0] must be 4 and chunk[31] must be 35.
    auto reply = report({0x12, 0x00, 0x60, 0x00});
    for (std::size_t i = 4; i < 36; ++i)
        reply[i] = static_cast<std::uint8_t>(i);
    commands::parseCommandReply(report({0x12, 0x00, 0x60, 0x00}), reply);
    EXPECT_EQ(commands::readBack().gainReadChunk[0], 4);
    EXPECT_EQ(commands::readBack().gainReadChunk[31], 35);
    // Now the reply names offset 0x61 while 0x60 was asked for. The changed data byte 0xEE makes a
    // wrongly accepted chunk visible; the earlier 4 has to stay.
    reply[2] = 0x61;
    reply[4] = 0xEE;
    commands::parseCommandReply(report({0x12, 0x00, 0x60, 0x00}), reply);
    EXPECT_EQ(commands::readBack().gainReadChunk[0], 4);
}

TEST_F(ReplyParse, FirmwareRecordAndEditionChoice)
{
    struct Case {
        int controlNumber;
        int fpga;
        int edition;
    };
    // The edition is not simply the control number: 12 leads to edition 6 and 6 to edition 12,
    // while 3 stays 3.
    const Case cases[] = {{12, 4, 6}, {6, 7, 12}, {3, 9, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.controlNumber);
        // Just the expected edition holds the matching FPGA number and variant 5; the others hold
        // 0 and 1. Looking up a wrong edition would therefore end in a version mismatch or the
        // wrong variant.
        std::vector<int> fpga(13, 0);
        fpga[static_cast<std::size_t>(c.edition)] = c.fpga;
        std::vector<int> variant(13, 1);
        variant[static_cast<std::size_t>(c.edition)] = 5;
        setEditionSettings(editionList(c.controlNumber, fpga, variant));
        // A start value found nowhere in the table, so the 5 expected below must have been looked
        // up by the parser.
        link::device.hardwareVariant = 100;
        parse({0x04, 0x00, 0x00, 0x00},
              {0x04, 1, 0, 0, 0x14, 0x13, 0x12, 0x11, 0x02, c.fpga, 0, 0, 25, 12, 0xE8, 0x07});
        EXPECT_EQ(link::device.linkEditionIndex.load(), c.edition);
        EXPECT_EQ(link::device.hardwareVariant.load(), 5);
        EXPECT_FALSE(exit.status().has_value());
        const auto area = commands::readBack().firmwareArea;
        EXPECT_EQ(area[0], 4);
        EXPECT_EQ(area[1], 1);
        EXPECT_EQ(area[16], 0);
        const auto v = commands::firmwareVersion(area);
        // The four MCU bytes arrive last first, at bytes 4 to 7, and are turned round. Byte 8 is
        // the FPGA sub version and byte 9 the main one. The date is day, month, then the year low
        // byte first: 0xE8 + 256 * 0x07 = 2024.
        EXPECT_EQ((std::vector<int>{v.mcu[0], v.mcu[1], v.mcu[2], v.mcu[3]}), (std::vector<int>{0x11, 0x12, 0x13, 0x14}));
        EXPECT_EQ(v.fpgaMain, c.fpga);
        EXPECT_EQ(v.fpgaSub, 2);
        EXPECT_EQ(v.year, 2024);
        EXPECT_EQ(v.month, 12);
        EXPECT_EQ(v.day, 25);
    }
}

TEST_F(ReplyParse, AFirmwareThatDoesNotFitTheEditionEndsTheProgramWithAnError)
{
    // Each edition wants FPGA 3 while the reply's byte 9 says 7, so the mismatch does not depend
    // on the edition chosen. The fixture records the exit status and reason instead of letting the
    // process end, which lets the test go on and inspect them.
    std::vector<int> fpga(13, 3);
    setEditionSettings(editionList(3, fpga, std::vector<int>(13, 1)));
    parse({0x04, 0x00, 0x00, 0x00}, {0x04, 0, 0, 0, 0, 0, 0, 0, 0, 7});
    ASSERT_TRUE(exit.status().has_value());
    EXPECT_NE(*exit.status(), 0);
    EXPECT_NE(exit.reason().find("FPGA"), std::string::npos);
}

// The mask read-back, with the sensor 1280 x 720 and offset {20, 20}.
class MaskReadBack : public ReplyParse {
protected:
    MaskReadBack()
    {
        setEditionSettings(editionList(3, std::vector<int>(13, 3), std::vector<int>(13, 1)));
        link::device.linkEditionIndex = 3;
        link::device.sensorWidth = 1280;
        link::device.sensorHeight = 720;
        link::device.devicePid = 1280;   // a newer model: four corners on variants 3 to 5 only
        link::device.pidRangeLimit = 1296;
        // Starts as valid, so a test expecting 0 sees the check clear the flag and one expecting 1
        // sees it left standing.
        link::transport.maskValid = 1;
    }
    // A mask reply holding the points (in sensor pixels).
    static platform::HidReport maskReply(const std::vector<std::pair<int, int>>& points)
    {
        auto r = report({0x04, 0x00, 0x04, 0x01});
        // The device counts in sixteenths of a pixel, low byte first: x = 100 is sent as 1600 =
        // 0x0640, so 0x40, 0x06. Point k starts at byte 4 + 4k, and eight points end at byte 35.
        // Points not given leave their bytes as they were.
        for (std::size_t k = 0; k < points.size(); ++k) {
            const int x = points[k].first * 16, y = points[k].second * 16;
            r[4 + 4 * k] = static_cast<std::uint8_t>(x & 0xFF);
            r[5 + 4 * k] = static_cast<std::uint8_t>(x >> 8);
            r[6 + 4 * k] = static_cast<std::uint8_t>(y & 0xFF);
            r[7 + 4 * k] = static_cast<std::uint8_t>(y >> 8);
        }
        return r;
    }
    // k counts from 1, like P1 to P8. The table has no header, so point 5 starts at byte 16 here
    // but at byte 20 of a reply. The result is in sixteenths of a pixel.
    static std::pair<int, int> tablePoint(int k)
    {
        return link::tables().with([&](const link::Tables& t) -> std::pair<int, int> {
            const auto& m = t.maskTable;
            const auto at = static_cast<std::size_t>(4 * (k - 1));
            return {m[at] + 256 * m[at + 1], m[at + 2] + 256 * m[at + 3]};
        });
    }
    // Clockwise from the top left: P1, P3, P5 and P7 are the corners and the even points lie on
    // the edges between them. The sensor's centre, against which they are judged, is (640, 360).
    const std::vector<std::pair<int, int>> eight{{100, 50}, {640, 50}, {1200, 60}, {1210, 360},
                                                 {1200, 700}, {640, 690}, {90, 680}, {80, 360}};
};

TEST_F(MaskReadBack, PlausiblePointsFillTheCacheAndKeepTheMaskValid)
{
    commands::parseCommandReply(report({0x04, 0x00, 0x04, 0x01}), maskReply(eight));
    EXPECT_EQ(link::transport.maskValid.load(), 1);
    // The cache holds whole pixels while the table keeps sixteenths. Points 1 to 4 fill slots 20
    // to 27 and points 5 to 8 slots 31 to 38; slots 28 to 30 between them belong to other
    // registers.
    EXPECT_EQ(cache(20), 100);
    EXPECT_EQ(cache(21), 50);
    EXPECT_EQ(cache(27), 360);
    EXPECT_EQ(cache(31), 1200);
    EXPECT_EQ(cache(38), 360);
    EXPECT_EQ(tablePoint(5), std::make_pair(1200 * 16, 700 * 16));
}

TEST_F(MaskReadBack, ImplausiblePointsGiveTheDefaultRectangle)
{
    struct Case {
        const char* name;
        int variant;
        std::vector<std::pair<int, int>> points;
    };
    auto centred = eight;
    centred[0] = {640, 360};   // exactly at the centre: strict comparisons fail
    auto swapped = eight;
    // All coordinates remain inside the sensor, so it takes a check of the quadrants, not of the
    // range, to reject this mask.
    std::swap(swapped[2], swapped[6]);
    const Case cases[] = {
        {"P1 at the centre", 1, centred},
        {"top right and bottom left swapped", 1, swapped},
        {"four corners, P2 in the left half", 4, {{100, 50}, {600, 50}, {1200, 700}, {100, 700}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link::device.hardwareVariant = c.variant;
        link::transport.maskValid = 1;
        commands::parseCommandReply(report({0x04, 0x00, 0x04, 0x01}), maskReply(c.points));
        EXPECT_EQ(link::transport.maskValid.load(), 0);
        // The range is 1280 * 16 = 20480 by 720 * 16 = 11520. The offset of 20 gives margins of
        // 20480 / 20 = 1024 and 11520 / 20 = 576, and the far corner lies at 20480 - 1024 = 19456
        // and 11520 - 576 = 10944.
        EXPECT_EQ(tablePoint(1), std::make_pair(1024, 576));
        // The bottom right corner is P3 in a four-corner table and P5 in an eight-point one.
        // There, P2 and P8 sit halfway along the top and left edges, at 10240 and 5760.
        if (c.variant == 4) {
            EXPECT_EQ(tablePoint(3), std::make_pair(19456, 10944));
        } else {
            EXPECT_EQ(tablePoint(2), std::make_pair(10240, 576));
            EXPECT_EQ(tablePoint(5), std::make_pair(19456, 10944));
            EXPECT_EQ(tablePoint(8), std::make_pair(1024, 5760));
        }
    }
}

// P3 is the bottom right corner here. An eight-point check would want it at the top right and
// reject the mask, so the flag staying 1 shows that the four-corner rule was applied.
TEST_F(MaskReadBack, FourCornerModelsCheckPointsOneToFour)
{
    link::device.hardwareVariant = 4;
    commands::parseCommandReply(report({0x04, 0x00, 0x04, 0x01}),
                                maskReply({{100, 50}, {1200, 50}, {1200, 700}, {100, 700}}));
    EXPECT_EQ(link::transport.maskValid.load(), 1);
}

TEST_F(MaskReadBack, OlderModelsKeepFourCornersWhateverTheirVariantAndTheirDefaultPassesTheCheck)
{
    // An older model's touch area is saved as four corners on every variant: its read-back is
    // checked as four corners, and its default rectangle is four corners that pass that check.
    link::device.devicePid = 257;
    // On the newer model variants 0 to 2 would mean eight points. With this product number they
    // must not.
    for (int variant : {0, 1, 2, 3}) {
        SCOPED_TRACE(variant);
        link::device.hardwareVariant = variant;
        link::transport.maskValid = 1;
        commands::parseCommandReply(report({0x04, 0x00, 0x04, 0x01}),
                                    maskReply({{100, 50}, {1200, 50}, {1200, 700}, {100, 700}}));
        EXPECT_EQ(link::transport.maskValid.load(), 1);
        EXPECT_EQ(tablePoint(3), std::make_pair(1200 * 16, 700 * 16));

        commands::MaskConError(20480, 11520);
        EXPECT_EQ(tablePoint(2), std::make_pair(19456, 576));
        EXPECT_EQ(tablePoint(3), std::make_pair(19456, 10944));
        EXPECT_EQ(tablePoint(4), std::make_pair(1024, 10944));
        // Feeds the default rectangle back as if the device had sent it: 36 table bytes behind the
        // 4 header bytes. MaskConError() clears the valid flag, so it is set again before the
        // parse and must survive it.
        platform::HidReport echo = report({0x04, 0x00, 0x04, 0x01});
        link::tables().with([&](const link::Tables& t) { std::copy_n(t.maskTable.begin(), 36, echo.begin() + 4); });
        link::transport.maskValid = 1;
        commands::parseCommandReply(report({0x04, 0x00, 0x04, 0x01}), echo);
        EXPECT_EQ(link::transport.maskValid.load(), 1);
    }
}

TEST_F(MaskReadBack, TheCurtainEditionsSkipTheCheck)
{
    // Starts from the fixture's list, so the mask offset stays available and the flag is the one
    // difference. The flag list is indexed by edition, and edition 3 is the one the fixture
    // selected.
    PropertyList vq = link::editionSettings();
    PropertyList flags;
    for (int i = 0; i < 13; ++i)
        flags.append(i == 3);
    vq.set("ThisCurtainForZAN?", flags);
    setEditionSettings(vq);
    auto centred = eight;
    centred[0] = {640, 360};
    commands::parseCommandReply(report({0x04, 0x00, 0x04, 0x01}), maskReply(centred));
    EXPECT_EQ(link::transport.maskValid.load(), 1);
    // The same P1 at the centre that is rejected elsewhere is stored as the device sent it, 640 *
    // 16 = 10240, not replaced by 1024.
    EXPECT_EQ(tablePoint(1), std::make_pair(640 * 16, 360 * 16));
}

TEST_F(MaskReadBack, TheDefaultRectangleOfAFourCornerModelKeepsPointsFiveToEight)
{
    link::device.hardwareVariant = 3;
    // A filler that the default rectangle cannot produce. The four corners overwrite table bytes 0
    // to 15, so P5, at byte 16, must still read 0x5A5A.
    link::tables().with([&](link::Tables& t) { t.maskTable.fill(0x5A); });
    commands::MaskConError(20480, 11520);
    EXPECT_EQ(link::transport.maskValid.load(), 0);
    EXPECT_EQ(tablePoint(2), std::make_pair(19456, 576));
    EXPECT_EQ(tablePoint(4), std::make_pair(1024, 10944));
    EXPECT_EQ(tablePoint(5), std::make_pair(0x5A5A, 0x5A5A));
}

// With no offset there is nothing to compute margins from, so the filler stays (7 + 256 * 7 =
// 0x707) and a line is logged.
TEST_F(MaskReadBack, WithoutAnOffsetTheTableIsLeftAsItIs)
{
    setEditionSettings(PropertyList{});
    link::tables().with([&](link::Tables& t) { t.maskTable.fill(7); });
    commands::MaskConError(20480, 11520);
    EXPECT_EQ(tablePoint(1), std::make_pair(0x707, 0x707));
    EXPECT_FALSE(log.lines().empty());
}

// The same against the simulated device, through the link's transport.
class CommandSetOnDevice : public LinkEnvironment {
protected:
    static constexpr std::uint16_t kPid = 1280;
    // The link state is filled in before startHIDMode(), because starting already exchanges
    // commands with the device. Inside this fixture the plain name device means the simulated
    // device, and link::device the program's own record of it.
    CommandSetOnDevice() : device(usb, kPid)
    {
        commands::resetReadBack();
        link::device.devicePid = kPid;
        link::device.pidRangeLimit = 1296;
        link::device.sensorWidth = 1280;
        link::device.sensorHeight = 720;
        link::device.hardwareVariant = 1;
        PropertyList vq;
        PropertyList offsets;
        for (int i = 0; i < 13; ++i) {
            PropertyList o;
            o.set("x", 20.0);
            o.set("y", 20.0);
            offsets.append(o);
        }
        vq.set("MaskManucalOffset", offsets);
        link::tables().with([&](link::Tables& t) { t.editionSettings = vq; });
        link::device.linkEditionIndex = 3;
        EXPECT_EQ(linkObject.startHIDMode(), 0);
        // Drops the start's own traffic, so writes() shows what a test itself caused.
        device.hid().clearWrites();
    }
    ~CommandSetOnDevice() override { commands::resetReadBack(); }

    // Declared before the link object, so it is destroyed after it and the link never outlives the
    // device it talks to.
    SimulatedVQ3Device device;
    EventGeneratorVQ3 linkObject;
};

TEST_F(CommandSetOnDevice, AMaskCommandComesFirstThenCommandsReportSuccess)
{
    link::transport.maskValid = 0;
    // The result reports whether the mask is valid as well as whether the exchange worked: without
    // a valid mask it is 0 although the reply was parsed. Reading the mask with ImageMask() makes
    // later commands return 1.
    EXPECT_EQ(commands::send(linkObject, commands::UpdateExposureTime(0x11, 0x1234)), 0);
    EXPECT_EQ(commands::readBack().registerCache[2], 0x1234);   // parsed even so
    EXPECT_EQ(linkObject.ImageMask(0, 1, 0, nullptr), 1);
    EXPECT_EQ(link::transport.maskValid.load(), 1);
    EXPECT_EQ(commands::readBack().registerCache[20], 1280 / 8);
    EXPECT_EQ(commands::send(linkObject, commands::ADGAGC(0x21, 0x0304)), 1);
    EXPECT_EQ(commands::readBack().registerCache[0], 0x0304);
    // Unlike send(), this returns the gain value itself, 0x2A, not a success flag of 1.
    EXPECT_EQ(commands::sendRegionGain(linkObject, 1, 0x2A), 0x2A);
    EXPECT_EQ(commands::readBack().registerCache[16], 0x2A);
}

TEST_F(CommandSetOnDevice, TheReplyToAMaskWriteLeavesTheTableAsWritten)
{
    link::tables().with([&](link::Tables& t) {
        auto& m = t.maskTable;
        m.fill(0);
        // Points 1, 3, 5, 7 in their quadrants; the device's reply carries other points.
        const int pts[8][2] = {{320, 160}, {10240, 160}, {19000, 200}, {19000, 5760},
                               {19000, 11000}, {10240, 11000}, {300, 11000}, {300, 5760}};
        // Packs the points in the table's own layout, four bytes each with the low byte first.
        // These values are already in sixteenths of a pixel, so nothing is multiplied here.
        for (int k = 0; k < 8; ++k) {
            m[static_cast<std::size_t>(4 * k)] = static_cast<std::uint8_t>(pts[k][0] & 0xFF);
            m[static_cast<std::size_t>(4 * k + 1)] = static_cast<std::uint8_t>(pts[k][0] >> 8);
            m[static_cast<std::size_t>(4 * k + 2)] = static_cast<std::uint8_t>(pts[k][1] & 0xFF);
            m[static_cast<std::size_t>(4 * k + 3)] = static_cast<std::uint8_t>(pts[k][1] >> 8);
        }
    });
    EXPECT_EQ(linkObject.ImageMask(1, 1, 0, nullptr), 1);
    const auto written = device.hid().writes().back();
    // Byte 1 is 1 for a write where a mask read has 0. The table follows the header directly,
    // beginning with P1's x, 320 = 0x0140.
    EXPECT_EQ((std::vector<int>(written.begin(), written.begin() + 6)), (std::vector<int>{0x04, 0x01, 0x04, 0x01, 320 & 0xFF, 320 >> 8}));
    EXPECT_EQ(commands::readBack().registerCache[20], 20);   // 320 / 16, from the written table
    EXPECT_EQ(link::transport.maskValid.load(), 1);
    // The device keeps the table; a later read takes the device's bytes again, whatever the
    // device holds by then.
    EXPECT_EQ(device.memory().mask()[0], 320 & 0xFF);
    // Gives the device a mask that differs from the table, so slot 20 changing from 20 to 160
    // proves that the read took the device's bytes and that the write's special treatment ended
    // with it.
    device.setMaskCells(SimulatedVQ3Memory::eightPointMask(1280, 720));
    EXPECT_EQ(linkObject.ImageMask(0, 1, 0, nullptr), 1);
    EXPECT_EQ(commands::readBack().registerCache[20], 1280 / 8);
}

// After a write, the reply must not replace the table. That exception has to end even when the
// write fails; otherwise the next read would keep the table that never reached the device.
TEST_F(CommandSetOnDevice, AMaskWriteWithoutAnAcceptedReplyLeavesTheNextReadToTheDevice)
{
    const struct {
        const char* name;
        std::function<void(SimulatedVQ3Device&)> fault;
    } cases[] = {
        {"refused", [](SimulatedVQ3Device& d) { d.refuseNext(); }},
        {"never echoed", [](SimulatedVQ3Device& d) { d.wrongR2Next(EventGeneratorVQ3::kMaxCommandAttempts); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A written table that fails the plausibility check: every point at the origin.
        link::tables().with([](link::Tables& t) { t.maskTable.fill(0); });
        // Armed directly before the write, so that the fault hits this command and not an earlier
        // one.
        c.fault(device);
        EXPECT_EQ(linkObject.ImageMask(1, 1, 0, nullptr), 0);
        // The device's plausible mask is read and checked as the device sent it.
        device.setMaskCells(SimulatedVQ3Memory::eightPointMask(1280, 720));
        EXPECT_EQ(linkObject.ImageMask(0, 1, 0, nullptr), 1);
        EXPECT_EQ(link::transport.maskValid.load(), 1);
        EXPECT_EQ(commands::readBack().registerCache[20], 1280 / 8);
        const auto m = link::tables().snapshot().maskTable;
        // P1's x is 1280 / 8 = 160 pixels, or 2560 in sixteenths. The zero table left from the
        // failed write would give 0 here and fail the check as well.
        EXPECT_EQ(m[0] + 256 * m[1], 1280 / 8 * 16);
    }
}

// The device keeps what the program writes: a read of it, with the cache cleared before, fills
// the cache from the device's answer.
TEST_F(CommandSetOnDevice, WhatIsWrittenComesBackOnTheNextRead)
{
    link::transport.maskValid = 1;
    struct Case {
        const char* name;
        Command write, read;
        std::vector<std::pair<int, int>> cache;   // integer, value
    };
    // Each read carries zero arguments, so the values found afterwards cannot be an echo of the
    // read command itself. The expected slots are those that the reply tests above establish.
    const Case cases[] = {
        {"exposure", commands::UpdateExposureTime(0x11, 0x1234), commands::UpdateExposureTime(0x10, 0), {{2, 0x1234}}},
        {"photo mode", commands::UpdatePhotoMode(0xF1, 1, 2, 3), commands::UpdatePhotoMode(0xF0, 0, 0, 0),
         {{9, 1}, {10, 2}, {11, 3}}},
        {"mounting", commands::CeilingFrontProjection(0x41, 1, 0), commands::CeilingFrontProjection(0x40, 0, 0),
         {{17, 1}, {18, 0}}},
        {"quantizer", commands::QuantizerSetting(1, 1, 40, 30, 20), commands::QuantizerSetting(0, 0, 0, 0, 0),
         {{5, 1}, {6, 40}, {7, 30}, {8, 20}}},
        {"background", commands::BackgroundRenoval(1, 1, 0x0203), commands::BackgroundRenoval(0, 0, 0),
         {{3, 1}, {4, 0x0203}}},
        {"lens", commands::LensCalibrationDriverlessModeEnable(1, 1, 0, 6, 3),
         commands::LensCalibrationDriverlessModeEnable(0, 0, 0, 0, 0), {{12, 1}, {13, 0}, {19, 6}, {41, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        commands::send(linkObject, c.write);
        // The reply to the write fills the same slots, so without this reset the check would pass
        // even if the read returned nothing.
        commands::resetReadBack();
        commands::send(linkObject, c.read);
        const auto cache = commands::readBack().registerCache;
        for (const auto& [at, value] : c.cache)
            EXPECT_EQ(cache[static_cast<std::size_t>(at)], value) << "integer " << at;
    }
    // Ceiling byte 1 gave mode 3. The mode is part of the link's state, so neither resetReadBack()
    // nor the cases after the mounting one change it.
    EXPECT_EQ(link::device.mountingMode.load(), 3);

    // A gain-table chunk written comes back at its offset; the rest of the table is as before.
    std::uint8_t data[32];
    for (int i = 0; i < 32; ++i)
        data[i] = static_cast<std::uint8_t>(100 + i);
    commands::send(linkObject, commands::GainTableOperationFeatures(1, 0x140, data));
    // Byte 31 is 100 + 31 = 131, the end of the chunk. The chunk at 0x120 is the neighbour just
    // below, as 0x120 + 32 = 0x140, and must not have been touched.
    EXPECT_EQ(commands::readGainTableChunk(linkObject, 0x140)[31], 131);
    EXPECT_EQ(commands::readGainTableChunk(linkObject, 0x120)[0], 0);

    // A mask written is the table the next read takes (a four-corner model's).
    link::device.hardwareVariant = 3;
    link::tables().with([](link::Tables& t) {
        t.maskTable = SimulatedVQ3Memory::fourCornerMask(1280, 720);
        // Byte 40 lies past the 32 bytes that eight points take. The device must receive it too,
        // which the last expectation checks in its memory.
        t.maskTable[40] = 9;
    });
    EXPECT_EQ(linkObject.ImageMask(1, 1, 0, nullptr), 1);
    // Empties the program's table, so the points compared below must come from the device.
    link::tables().with([](link::Tables& t) { t.maskTable.fill(0); });
    EXPECT_EQ(linkObject.ImageMask(0, 1, 0, nullptr), 1);
    const auto table = link::tables().snapshot().maskTable;
    const auto expected = SimulatedVQ3Memory::fourCornerMask(1280, 720);
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + 32, table.begin()));
    EXPECT_EQ(table[35], 0);
    EXPECT_EQ(device.memory().mask()[40], 9);
}

TEST_F(CommandSetOnDevice, NinePointReadBackIsInGridOrder)
{
    std::array<std::uint8_t, 60> record{};
    // A record has six bytes per slot, with x at the start and y two bytes later. Each slot gets
    // its own pair, such as x = 6 and y = 50 for slot 5, so a misplaced point can be traced to its
    // slot.
    for (int s = 0; s < 9; ++s) {
        record[static_cast<std::size_t>(6 * s)] = static_cast<std::uint8_t>(s + 1);   // x = slot + 1
        record[static_cast<std::size_t>(6 * s + 2)] = static_cast<std::uint8_t>(10 * s);
    }
    device.setRecordBytes(record);
    link::transport.maskValid = 1;
    // The link's start read the points already; the same read is not sent twice in a row.
    commands::send(linkObject, commands::PixelThreshold(0, 0));
    const auto points = linkObject.calibrationPointsFromFlash_();
    ASSERT_EQ(points.size(), 9u);
    // order[k] is the flash slot expected at position k: the first three positions take slots 0, 5
    // and 1. Position 1 must therefore hold slot 5's point, (6, 50).
    const int order[9] = {0, 5, 1, 4, 6, 8, 2, 7, 3};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(points[static_cast<std::size_t>(k)].x, order[k] + 1) << k;
        EXPECT_EQ(points[static_cast<std::size_t>(k)].y, 10 * order[k]) << k;
    }
}

TEST_F(CommandSetOnDevice, FirmwareAndGainReadsReturnTheirValues)
{
    // Extends the fixture's list instead of replacing it. FPGA 5 for each edition matches the
    // simulated device, so the version check, which would otherwise end the program, passes
    // whichever edition is chosen.
    PropertyList vq = link::editionSettings();
    vq.set("ControlNumberType", 3);
    PropertyList fpga;
    for (int i = 0; i < 13; ++i)
        fpga.append(5);
    vq.set("fpgaVerMain", fpga);
    link::tables().with([&](link::Tables& t) { t.editionSettings = vq; });
    device.setFpgaMain(5);
    link::transport.maskValid = 1;
    const auto area = commands::readFirmwareVersion(linkObject);
    EXPECT_EQ(area[0], 4);
    EXPECT_EQ(area[9], 5);
    EXPECT_FALSE(exit.status().has_value());
    const auto chunk = commands::readGainTableChunk(linkObject, 96);
    // Offset 96 = 0x60 goes into byte 2 of the request, which must be the last report the device
    // received.
    EXPECT_EQ(device.hid().writes().back()[2], 0x60);
    EXPECT_EQ(chunk[0], 0);   // the echo's data bytes are zero
}

} // namespace
} // namespace tessivane::testing
