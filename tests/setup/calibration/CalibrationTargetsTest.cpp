// Calibration target geometry, the offset lists and the calibration record.
#include "tests/setup/device/LinkTestSupport.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

namespace tessivane::testing {
namespace {

using calib::PercentPoint;
using platform::PropertyList;

class CalibrationTargetsTest : public LinkEnvironment {
protected:
    CalibrationTargetsTest()
    {
        link::device.linkEditionIndex = 0;
        link::setSelectedScreen({0, 0, 1920, 1080, true});
        setEdition(10, 10, "0,0,0,0,0,0,0,0,0,", "0,0,0,0,0,0,0,0,0,");
    }

    // One edition with its insets and the offset lists of both mountings.
    void setEdition(int manualInset, int autoInset, const std::string& x, const std::string& y)
    {
        PropertyList offsets;
        offsets.set("x", x);
        offsets.set("y", y);
        PropertyList vq;
        vq.set("manuPatternXY", PropertyList::Array{manualInset});
        vq.set("autoPatternXY", PropertyList::Array{autoInset});
        vq.set("manucalibrationOffset", PropertyList::Array{PropertyList(PropertyList::Array{offsets, offsets})});
        link::tables().with([&](link::Tables& t) { t.editionSettings = vq; });
    }

    // What the points thread does for one accepted tap.
    void tap(double x, double y)
    {
        const auto t = calib::calibrationSnapshot();
        const int index = link::points.calibrationPointIndex.load();
        linkObject.writeCalibrationRecordEntry(calib::calibrationSlotForTap(index, t.calibrationPointCount), x, y,
                                               t.manualTargetTable[static_cast<std::size_t>(index)]);
        link::points.calibrationPointIndex += 1;
    }

    EventGeneratorVQ3 linkObject;
};

TEST_F(CalibrationTargetsTest, NineTargetsRunDownUpDownAndFillTheCornerSlotsFirst)
{
    linkObject.screenRatio(0);   // 0 is taken as 9
    const auto t = calib::calibrationSnapshot();
    EXPECT_EQ(t.calibrationPointCount, 9);
    const PercentPoint expected[9] = {{10, 90}, {10, 50}, {10, 10}, {50, 10}, {50, 50},
                                      {50, 90}, {90, 90}, {90, 50}, {90, 10}};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(t.manualTargetTable[static_cast<std::size_t>(i)], expected[i]) << i;
        EXPECT_EQ(t.autoTargetTable[static_cast<std::size_t>(i)], expected[i]) << i;
        EXPECT_EQ(t.displayedTargetTable[static_cast<std::size_t>(i)], expected[i]) << i;
    }
    const int slotOrder[9] = {0, 4, 2, 7, 6, 5, 1, 8, 3};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(calib::calibrationSlotForTap(i, 9), slotOrder[i]);
    EXPECT_EQ(calib::calibrationSlotForTap(17, 25), 17);
    EXPECT_EQ(calib::calibrationSlotForTap(9, 9), -1);

    for (int i = 0; i < 9; ++i)
        tap(1000 * i, 2000 * i);
    const auto record = calib::calibrationSnapshot().calibrationRecord;
    // Percent values: x, then 100 - y (from the top).
    EXPECT_EQ(record[0][4], 10);
    EXPECT_EQ(record[0][5], 10);
    EXPECT_EQ(record[1][4], 90);
    EXPECT_EQ(record[1][5], 10);
    EXPECT_EQ(record[6][4], 50);
    EXPECT_EQ(record[6][5], 50);
    EXPECT_EQ(record[3][4], 90);
    EXPECT_EQ(record[3][5], 90);
}

TEST_F(CalibrationTargetsTest, RecordValuesHoldOneByteEach)
{
    EXPECT_EQ(calib::recordEntry(20000, 0x1234, {10.9, 89.2}), (calib::CalibrationRecordSlot{0x20, 0x4E, 0x34, 0x12, 10, 10}));
    EXPECT_EQ(calib::recordEntry(32767.9, 0, {50, 50}), (calib::CalibrationRecordSlot{0xFF, 0x7F, 0, 0, 50, 50}));
}

TEST_F(CalibrationTargetsTest, SteppingBackMakesTheNextTapRewriteTheSameSlot)
{
    linkObject.screenRatio(9);
    tap(100, 100);   // slot 0
    tap(200, 200);   // slot 4
    linkObject.calibNumber_();
    tap(300, 300);   // slot 4 again
    const auto record = calib::calibrationSnapshot().calibrationRecord;
    EXPECT_EQ(record[0][0], 100);
    EXPECT_EQ(record[4][0], 300 & 0xFF);
    EXPECT_EQ(record[4][1], 300 >> 8);
    EXPECT_EQ(record[2], (calib::CalibrationRecordSlot{}));

    link::points.calibrationPointIndex = 0;
    linkObject.calibNumber_();   // never before the first target
    EXPECT_EQ(link::points.calibrationPointIndex.load(), 0);
}

TEST_F(CalibrationTargetsTest, DisplayedTargetsMoveByTheirOffsetsExceptTheCentre)
{
    setEdition(10, 12, "1,2,3,4,5,6,7,8,9,", "-1,-2,-3,-4,-5,-6,-7,-8,-9,");
    link::device.mountingMode = 3;
    const PercentPoint first = linkObject.screenRatio(9);
    EXPECT_EQ(first, (PercentPoint{1, -1}));
    const auto t = calib::calibrationSnapshot();
    const PercentPoint expected[9] = {{11, 91}, {12, 48}, {13, 7},  {54, 6}, {50, 50},
                                      {56, 96}, {83, 97}, {82, 42}, {81, 1}};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(t.displayedTargetTable[static_cast<std::size_t>(i)], expected[i]) << i;
    EXPECT_EQ(t.autoTargetTable[0], (PercentPoint{12, 88}));
}

TEST_F(CalibrationTargetsTest, OffsetListsAreBoundedAndReadUpToTheLastComma)
{
    const struct {
        const char* text;
        int stored;
        double first, second, ninth;
    } cases[] = {
        {"2,0,-2", 2, 2, 0, 0},                     // the number after the last comma is not read
        {"1.5,,abc,", 3, 1.5, 0, 0},                 // empty and unreadable tokens read 0
        {"12345678901234,7,", 2, 123456789, 7, 0},  // a token keeps nine characters
        {"1,2,3,4,5,6,7,8,9,10,11,", 9, 1, 2, 9},    // numbers past the ninth are ignored
        {" +3,-4x,", 2, 3, -4, 0},
        {" -0.5e1,2.5E-1,1e,", 3, -5, 0.25, 0},     // the exponent is read; a bare "e" is not
        {"+-1,.5,", 2, 0, 0.5, 0},                  // a second sign is no number
    };
    for (const auto& c : cases) {
        std::array<PercentPoint, 9> offsets{};
        EXPECT_EQ(calib::parseOffsetList(c.text, 1, offsets), c.stored) << c.text;
        EXPECT_EQ(offsets[0].y, c.first) << c.text;
        EXPECT_EQ(offsets[1].y, c.second) << c.text;
        EXPECT_EQ(offsets[8].y, c.ninth) << c.text;
        EXPECT_EQ(offsets[0].x, 0) << c.text;
    }
}

TEST_F(CalibrationTargetsTest, AutomaticSpotsFollowTheScreenSize)
{
    linkObject.screenRatio(9);
    auto t = calib::calibrationSnapshot();
    EXPECT_EQ(t.autoTargetSpotSize, (PercentPoint{75, 67.5}));
    EXPECT_EQ(t.autoTargetSpots[0], (PercentPoint{154.5, 74.25}));
    EXPECT_EQ(t.autoTargetSpots[8], (PercentPoint{1728 - 37.5, 1080 - 108 - 33.75}));

    // 25 targets keep the nine-target tables and place 25 spots from them.
    linkObject.screenRatio(25);
    t = calib::calibrationSnapshot();
    EXPECT_EQ(t.calibrationPointCount, 25);
    EXPECT_EQ(t.manualTargetTable[0], (PercentPoint{10, 90}));
    EXPECT_EQ(t.autoTargetSpots[24], (PercentPoint{-37.5, 1080 - 33.75}));
}

TEST_F(CalibrationTargetsTest, MissingEditionEntriesLeaveTheOffsetsAsTheyWere)
{
    setEdition(10, 10, "3,3,3,3,3,3,3,3,3,", "3,3,3,3,3,3,3,3,3,");
    linkObject.screenRatio(9);
    link::tables().with([&](link::Tables& t) { t.editionSettings = PropertyList{}; });
    linkObject.screenRatio(9);
    const auto t = calib::calibrationSnapshot();
    EXPECT_EQ(t.manualTargetOffsets[0], (PercentPoint{3, 3}));
    EXPECT_EQ(t.manualTargetTable[0], (PercentPoint{0, 100}));   // inset 0
}

class CalibrationSaveTest : public CalibrationTargetsTest {
protected:
    CalibrationSaveTest() : device(usb, 1280)
    {
        link::device.devicePid = 1280;
        EXPECT_EQ(linkObject.startHIDMode(), 0);
        device.hid().clearWrites();
    }
    SimulatedVQ3Device device;
};

TEST_F(CalibrationSaveTest, TheNineTargetRecordIsWrittenWithTheMaskThenTheLinkRestarts)
{
    struct Controller : QuillrayVQ3CallbackProtocol {
        void PenModeType(int mode) override { modes.push_back(mode); }
        std::vector<int> modes;
    } controller;
    struct Centre : EventGeneratorVQ3CallbackProtocol {
    } centre;
    linkObject.setInfoMessage(unowned(controller));
    linkObject.screenRatio(9);
    tap(20000, 100);
    linkObject.setDelegate(unowned(centre));
    // The read-out has read the device's touch area (the table written back is the device's).
    link::transport.maskValid = 1;
    linkObject.ImageMask(0, 1, 0, nullptr);
    device.hid().clearWrites();
    linkObject.saveCalibration();

    const auto writes = device.hid().writes();
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes[0][0], 0xFE);
    EXPECT_EQ(writes[0][1], 0x01);
    EXPECT_EQ(writes[0][2], 0x20);
    EXPECT_EQ(writes[0][3], 9);
    EXPECT_EQ(writes[0][4], 0x20);   // slot 0: device x 20000
    EXPECT_EQ(writes[0][5], 0x4E);
    EXPECT_EQ(writes[0][8], 10);
    EXPECT_EQ(writes[0][9], 10);
    EXPECT_EQ((std::vector<int>(writes[1].begin(), writes[1].begin() + 4)), (std::vector<int>{0x04, 0x01, 0x04, 0x01}));
    const auto kept = device.memory().mask();   // the device's own table goes back
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), writes[1].begin() + 4));
    EXPECT_EQ(writes[2], writes[1]);   // the restart resends the last command
    EXPECT_EQ(controller.modes, std::vector<int>{0});
    EXPECT_EQ(linkObject.delegate(), nullptr);
}

// The record and the mask after it reach the device both, or the failure is reported: a
// record the device did not take is followed by no mask.
TEST_F(CalibrationSaveTest, ARecordTheDeviceDoesNotTakeIsReportedAndNoMaskFollows)
{
    struct Controller : QuillrayVQ3CallbackProtocol {
        void deviceWriteFailed(const std::string& reason) override { failures.push_back(reason); }
        std::vector<std::string> failures;
    } controller;
    linkObject.setInfoMessage(unowned(controller));
    linkObject.screenRatio(9);
    tap(20000, 100);
    const struct {
        const char* name;
        int group, code;   // the command whose replies are dropped
        bool maskSent;
    } cases[] = {{"record missed", 0xFE, 0x20, false}, {"mask missed", 0x04, 0x04, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.failures.clear();
        link::transport.kitSilent = 0;
        device.hid().clearWrites();
        device.setUnanswered([&](const platform::HidReport& r) { return r[0] == c.group && r[1] == 0x01 && r[2] == c.code; });
        linkObject.saveCalibration();
        device.setUnanswered(nullptr);
        const auto writes = device.hid().writes();
        const bool maskSent = std::any_of(writes.begin(), writes.end(), [](const platform::HidReport& w) {
            return w[0] == 0x04 && w[1] == 0x01 && w[2] == 0x04;
        });
        EXPECT_EQ(maskSent, c.maskSent);
        ASSERT_EQ(controller.failures.size(), 1u);
    }
    linkObject.setInfoMessage(nullptr);
}

// A save that the program's end cuts short is not the device's refusal: nothing is sent,
// no failure is reported to the user, and the log says what happened.
TEST_F(CalibrationSaveTest, ASaveCutByTheProgramsEndIsNotReportedAsTheDevicesRefusal)
{
    struct Controller : QuillrayVQ3CallbackProtocol {
        void deviceWriteFailed(const std::string& reason) override { failures.push_back(reason); }
        std::vector<std::string> failures;
    } controller;
    linkObject.setInfoMessage(unowned(controller));
    linkObject.screenRatio(9);
    tap(20000, 100);
    device.hid().clearWrites();
    linkObject.beginLinkEnd();
    linkObject.saveCalibration();
    EXPECT_TRUE(device.hid().writes().empty());
    EXPECT_TRUE(controller.failures.empty());
    EXPECT_TRUE(log.contains("Calibration not saved: the program ends before the calibration record was sent"));
    EXPECT_FALSE(log.contains("did not take"));
    linkObject.setInfoMessage(nullptr);
}

TEST_F(CalibrationSaveTest, ATouchAreaThatCouldNotBeReadFromTheDeviceIsNotWrittenBack)
{
    linkObject.screenRatio(9);
    tap(20000, 100);
    const auto stored = device.memory().mask();
    device.setUnanswered([](const platform::HidReport& r) { return r[0] == 0x04 && r[1] == 0x00 && r[2] == 0x04; });
    linkObject.saveCalibration();
    auto sent = device.hid().writes();
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const platform::HidReport& w) { return w[0] == 0xFE && w[1] == 0x01 && w[2] == 0x20; }));
    EXPECT_FALSE(std::any_of(sent.begin(), sent.end(), [](const platform::HidReport& w) { return w[0] == 0x04 && w[1] == 0x01 && w[2] == 0x04; }));
    EXPECT_EQ(device.memory().maskWrites(), 0);
    EXPECT_EQ(device.memory().mask(), stored);

    // Once it answers, the next save reads the device's table first and writes that back.
    device.setUnanswered(nullptr);
    device.hid().clearWrites();
    link::transport.kitSilent = 0;
    linkObject.saveCalibration();
    sent = device.hid().writes();
    const auto isRead = [](const platform::HidReport& w) { return w[0] == 0x04 && w[1] == 0x00 && w[2] == 0x04; };
    const auto isWrite = [](const platform::HidReport& w) { return w[0] == 0x04 && w[1] == 0x01 && w[2] == 0x04; };
    const auto read = std::find_if(sent.begin(), sent.end(), isRead);
    const auto written = std::find_if(sent.begin(), sent.end(), isWrite);
    ASSERT_NE(written, sent.end());
    EXPECT_LT(read, written);
}

TEST_F(CalibrationSaveTest, ATwentyFiveTargetRecordStaysOnTheHost)
{
    linkObject.screenRatio(25);
    EXPECT_EQ(linkObject.WriteCalibrationPoints(9), 0);
    EXPECT_EQ(device.hid().writeCount(), 0u);
}

} // namespace
} // namespace tessivane::testing
