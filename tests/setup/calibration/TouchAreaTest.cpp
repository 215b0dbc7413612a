// Touch-area points and the device mask table: the scale array, saving points into the
// device and reading the table back into points for four- and eight-point models, the
// automatic touch area's points, the default rectangle and the table from the calibration
// record.
#include "setup/calibration/TouchAreaState.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "tests/setup/device/LinkTestSupport.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

#include "platform/foundation/PropertyList.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace tessivane::testing {
namespace {

using calib::CameraPx;
using calib::EditorPtDown;
using calib::EditorPtUp;
using calib::MaskUnits;
using calib::PointSet;

// The factors rx and ry are the screen size over 1920 x 1080, except for a 540-row sensor, where
// both stay 1 whatever the screen is, even one of size 0. A 1280 x 1024 screen thus gives an
// editing space of 960 * 1280 / 1920 = 640 by 540 * 1024 / 1080 = 512 units.
TEST(MaskScaleTest, TheEditingSpaceFollowsTheScreenUnlessTheSensorIs540High)
{
    // The expected ratios are rounded to float first. 1366 / 1920 has no exact binary form, and
    // EXPECT_DOUBLE_EQ allows only 4 units in the last place of a double, so a ratio kept in
    // double would not match one held as float.
    struct Case {
        int sensorW, sensorH;
        double screenW, screenH;
        float rx, ry;
    } cases[] = {
        {640, 480, 1920, 1080, 1, 1},
        {1280, 540, 3840, 2160, 1, 1},
        {960, 540, 0, 0, 1, 1},
        {1280, 720, 1280, 1024, static_cast<float>(1280 / 1920.0), static_cast<float>(1024 / 1080.0)},
        {1280, 720, 1366, 768, static_cast<float>(1366 / 1920.0), static_cast<float>(768 / 1080.0)},
        {1280, 720, 3840, 2160, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sensorW) + "x" + std::to_string(c.sensorH) + " on " + std::to_string(c.screenW));
        const auto s = calib::maskScale(c.sensorW, c.sensorH, c.screenW, c.screenH);
        // ax and ay depend on the sensor alone: mask units are sixteenths of a camera pixel, so a
        // 640-column sensor gives 640 / 960 * 16 = 10.67 mask units for one editor unit at ratio
        // 1.
        EXPECT_DOUBLE_EQ(s.ax, c.sensorW / 960.0 * 16);
        EXPECT_DOUBLE_EQ(s.ay, c.sensorH / 540.0 * 16);
        EXPECT_DOUBLE_EQ(s.rx, c.rx);
        EXPECT_DOUBLE_EQ(s.ry, c.ry);
        EXPECT_DOUBLE_EQ(s.invRx, 1.0 / c.rx);
        EXPECT_DOUBLE_EQ(s.editorWidth(), 960.0 * c.rx);
        EXPECT_DOUBLE_EQ(s.editorHeight(), 540.0 * c.ry);
    }
}

TEST(MaskCellsTest, ValuesAreTruncatedAndStoredLowByteFirst)
{
    calib::MaskCells cells{};
    // Mask points count from 1 and take four cells each, x then y, so point 2 fills cells 4 to 7.
    // 1024.9 is cut to 1024 = 0x0400, stored as 00 04.
    calib::storeMaskPoint(cells, 2, {1024.9, 768.2});
    EXPECT_EQ((std::vector<int>(cells.begin() + 4, cells.begin() + 8)), (std::vector<int>{0x00, 0x04, 0x00, 0x03}));
    EXPECT_EQ(calib::maskPoint(cells, 2), (MaskUnits{1024, 768}));
    // No number (an editing space of size 0 gives infinities) stores 0; a negative value
    // stores its low 16 bits as unsigned.
    calib::storeMaskPoint(cells, 3, {std::numeric_limits<double>::infinity(), -1});
    EXPECT_EQ((std::vector<int>(cells.begin() + 8, cells.begin() + 12)), (std::vector<int>{0, 0, 0xFF, 0xFF}));
    // Values beyond 16 bits wrap instead of being held at the limit: 70000 - 65536 = 4464 =
    // 0x1170, stored as 70 11.
    calib::storeMaskPoint(cells, 3, {std::numeric_limits<double>::quiet_NaN(), 70000});
    EXPECT_EQ((std::vector<int>(cells.begin() + 8, cells.begin() + 12)), (std::vector<int>{0, 0, 70000 & 0xFF, (70000 >> 8) & 0xFF}));
}

// Counts the requests to close the preview. The tests use the count to tell the two sources apart:
// saving editor points leaves it at 0, saving the automatic area makes it 1.
class RecordingCamera final : public QuillrayVQ3CallbackProtocol {
public:
    void closePreview() override { ++closed; }
    int closed = 0;
};

class AreaController final : public EventGeneratorVQ3DeviceCallbackProtocol {
public:
    // The origin (300, 200) differs from the selected screen's (0, 0), so a test can tell that the
    // editor's place came from the controller.
    link::ScreenFrame AreaImageNsRct() override { return {300, 200, 960, 540, true}; }
};

// A 640 x 480 sensor, a 1920 x 1080 screen, a newer model of hardware variant 1 (eight points).
class TouchAreaTest : public LinkEnvironment {
protected:
    static constexpr std::uint16_t kPid = 1280;
    // Order matters here: the device fields and the edition settings are filled in before the link
    // starts, and the writes are cleared after it, so that write counts in the tests begin at 0.
    TouchAreaTest() : device(usb, kPid)
    {
        commands::resetReadBack();
        link::device.devicePid = kPid;
        link::device.pidRangeLimit = 1296;
        link::device.hardwareVariant = 1;
        link::device.sensorWidth = 640;
        link::device.sensorHeight = 480;
        // Index 0 picks the only entry of the offsets array built below; another index would need
        // more entries there.
        link::device.linkEditionIndex = 0;
        platform::PropertyList vq, offsets, offset;
        offset.set("x", 20.0);
        offset.set("y", 20.0);
        offsets.append(offset);
        vq.set("MaskManucalOffset", offsets);
        link::tables().with([&](link::Tables& t) { t.editionSettings = vq; });
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and
        // cannot be used in a constructor.
        EXPECT_EQ(linkObject.startHIDMode(), 0);
        link::setSelectedScreen({0, 0, 1920, 1080, true});
        device.hid().clearWrites();
        linkObject.setInfoMessage(camera);
        // Notes how many reports had gone out when the upload began. A count equal to the final
        // one shows that the mask command came before the upload and that nothing was written
        // after it.
        linkObject.setGainTableUpload([this](EventGeneratorVQ3&) {
            uploads += 1;
            writesAtUpload = device.hid().writeCount();
        });
    }
    ~TouchAreaTest() override
    {
        // The link threads stop while the members are still alive: the upload callback holds this
        // and changes uploads and writesAtUpload, which are destroyed before linkObject.
        linkObject.stopLinkThreads();
        commands::resetReadBack();
    }

    calib::MaskCells cells()
    {
        // Returns a copy taken under the tables' access function, so a table read before a save
        // can be compared with one read after it.
        return link::tables().with([&](link::Tables& t) { return t.maskTable; });
    }
    void setCells(const calib::MaskCells& c)
    {
        link::tables().with([&](link::Tables& t) { t.maskTable = c; });
    }
    MaskUnits maskPoint(int k) { return calib::maskPoint(cells(), k); }
    PointSet<EditorPtUp> editorPoints()
    {
        // std::get throws std::bad_variant_access if the stored points are in another space, so a
        // call also checks that the area is held in y-up editor units.
        return std::get<PointSet<EditorPtUp>>(calib::touchAreaSnapshot().touchAreaPoints);
    }
    // The mask command the save sent: 04 01 04 01 and the 60 cells.
    void expectMaskWriteOfTheTable()
    {
        const auto writes = device.hid().writes();
        // A fatal assertion here leaves only this helper; the calling test goes on with its next
        // line.
        ASSERT_FALSE(writes.empty());
        const auto& w = writes.back();
        EXPECT_EQ((std::vector<int>(w.begin(), w.begin() + 4)), (std::vector<int>{0x04, 0x01, 0x04, 0x01}));
        const auto table = cells();
        EXPECT_EQ((std::vector<int>(w.begin() + 4, w.end())), (std::vector<int>(table.begin(), table.end())));
    }

    // Declared before linkObject, so the device is built first and destroyed last, and the link
    // object has its device for its whole life.
    SimulatedVQ3Device device;
    EventGeneratorVQ3 linkObject;
    std::shared_ptr<RecordingCamera> camera = std::make_shared<RecordingCamera>();
    int uploads = 0;
    std::size_t writesAtUpload = 0;
};

// Eight editor points inside their quadrants, on whole sixteenths of a camera pixel.
PointSet<EditorPtUp> eightEditorPoints()
{
    // Clockwise from the top left with y up, so odd-numbered points are corners and even-numbered
    // ones are edge middles. Whole sixteenths lose nothing to truncation: P5 (870, 63) becomes 870
    // * 10.67 = 9280 and (540 - 63) * 14.22 = 6784 exactly.
    return {EditorPtUp{96, 486}, {480, 486}, {864, 486}, {864, 270}, {870, 63}, {480, 54}, {90, 54}, {96, 270}};
}

TEST_F(TouchAreaTest, EditorPointsSaveIntoTheDeviceAndReadBackTheSame)
{
    calib::setTouchAreaPoints(eightEditorPoints());
    link::transport.linkInfoCode = 0;
    linkObject.saveMasks(0, 1, 0);

    const auto c = cells();
    // P1 (96, 486) gives x = 96 * 640 / 960 * 16 = 1024. The y axis turns over, because the mask
    // counts rows downwards: (540 - 486) * 480 / 540 * 16 = 768.
    EXPECT_EQ((std::vector<int>(c.begin(), c.begin() + 4)), (std::vector<int>{0x00, 0x04, 0x00, 0x03}));   // (1024, 768)
    expectMaskWriteOfTheTable();
    EXPECT_EQ(link::transport.linkInfoCode.load(), 201);
    EXPECT_EQ(link::transport.maskValid.load(), 1);   // the written points pass the check
    EXPECT_EQ(uploads, 1);
    EXPECT_EQ(writesAtUpload, device.hid().writeCount());   // the upload starts after the mask went out
    EXPECT_EQ(camera->closed, 0);                           // editor points: the camera is not involved

    // Emptying the points first means that the values read back can only come from the mask table.
    // The argument 0 loads them without opening the editor.
    calib::setTouchAreaPoints(PointSet<EditorPtUp>{});
    linkObject.TouchAdjectPriverMake(0);
    const auto back = editorPoints();
    const auto expected = eightEditorPoints();
    for (std::size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(back[i].x, expected[i].x, 1e-9);
        EXPECT_NEAR(back[i].y, expected[i].y, 1e-9);
    }
    const auto state = calib::touchAreaSnapshot();
    EXPECT_EQ(state.maskEditorWidth, 960);
    EXPECT_EQ(state.maskEditorHeight, 540);
}

TEST_F(TouchAreaTest, AFourPointModelSavesTheCornersAndReadsThemBackIntoEveryPoint)
{
    link::device.hardwareVariant = 4;
    // A non-zero filler separates the cells the save sets to 0 from those it leaves as they were.
    calib::MaskCells filled{};
    filled.fill(0x77);
    setCells(filled);
    auto points = eightEditorPoints();
    calib::setTouchAreaPoints(points);
    linkObject.saveMasks(0, 1, 0);

    // Mask points 1 to 4 = P1, P3, P5, P7; 5 to 8 zero; cells 32 on kept.
    EXPECT_EQ(maskPoint(1), (MaskUnits{1024, 768}));
    EXPECT_EQ(maskPoint(2), calib::toMask(points[2], calib::maskScale(640, 480, 1920, 1080)));
    EXPECT_EQ(maskPoint(4), calib::toMask(points[6], calib::maskScale(640, 480, 1920, 1080)));
    for (int k = 5; k <= 8; ++k)
        EXPECT_EQ(maskPoint(k), (MaskUnits{0, 0})) << k;
    // Eight points of four cells end at cell 31, so cell 32 is the first one outside the points
    // and must keep its filler.
    EXPECT_EQ(cells()[32], 0x77);
    expectMaskWriteOfTheTable();

    linkObject.TouchAdjectPriverMake(0);
    const auto back = editorPoints();
    const int corners[4] = {0, 2, 4, 6};
    for (int corner : corners) {
        SCOPED_TRACE(corner);
        // The tolerance covers one truncated mask unit, which is 960 / (640 * 16) = 0.094 editor
        // units in x and 540 / (480 * 16) = 0.070 in y.
        EXPECT_NEAR(back[static_cast<std::size_t>(corner)].x, points[static_cast<std::size_t>(corner)].x, 0.1);
        EXPECT_NEAR(back[static_cast<std::size_t>(corner)].y, points[static_cast<std::size_t>(corner)].y, 0.1);
        // With only four stored points, each edge middle takes the place of the corner before it:
        // P2 equals P1, P4 equals P3, and so on.
        EXPECT_EQ(back[static_cast<std::size_t>(corner + 1)], back[static_cast<std::size_t>(corner)]);
    }
}

TEST_F(TouchAreaTest, TheAutomaticTouchAreaOfVariantFiveSavesEightPointsInCameraPixels)
{
    link::device.hardwareVariant = 5;
    PointSet<CameraPx> found{CameraPx{40, 30}, {600, 32}, {610, 450}, {35, 455}};   // P5 to P8 zero
    calib::setTouchAreaPoints(found);
    linkObject.saveMasks(1, 1, 1);

    // Camera pixels are only multiplied by 16, with no turn of the y axis: (40, 30) becomes (640,
    // 480). The four points go to mask points 1 to 4 in sequence, not from the odd-numbered places
    // as with editor points.
    EXPECT_EQ(maskPoint(1), (MaskUnits{640, 480}));
    EXPECT_EQ(maskPoint(3), (MaskUnits{9760, 7200}));
    for (int k = 5; k <= 8; ++k)
        EXPECT_EQ(maskPoint(k), (MaskUnits{0, 0})) << k;
    expectMaskWriteOfTheTable();
    EXPECT_EQ(camera->closed, 1);
    EXPECT_EQ(link::device.gainTableMode.load(), 1);
    EXPECT_EQ(uploads, 1);
}

TEST_F(TouchAreaTest, TheOlderModelsAutomaticTouchAreaIsInEditorUnitsWithYDown)
{
    // The fixture's device has to go first, so that the restarted link opens the older one.
    device.unplug();
    SimulatedVQ3Device older(usb, 1100);
    link::device.devicePid = 1100;
    link::device.hardwareVariant = 3;   // four corners
    ASSERT_EQ(linkObject.startHIDMode(), 0);
    older.hid().clearWrites();
    PointSet<EditorPtDown> found{};
    // Only the corner places 0, 2, 4 and 6 are filled, since a four-point model reads no others.
    // With y down, 54 * 14.22 = 768 directly, the same mask row that 486 gives with y up.
    found[0] = {96, 54};
    found[2] = {864, 54};
    found[4] = {864, 486};
    found[6] = {96, 486};
    calib::setTouchAreaPoints(found);
    linkObject.saveMasks(1, 1, 0);
    EXPECT_EQ(maskPoint(1), (MaskUnits{1024, 768}));
    EXPECT_EQ(maskPoint(3), (MaskUnits{9216, 6912}));
    EXPECT_EQ(maskPoint(5), (MaskUnits{0, 0}));
    ASSERT_EQ(older.hid().writeCount(), 1u);
    // The cells follow the four header bytes, so bytes 4 and 5 are the x of point 1: 1024 =
    // 0x0400, low byte first.
    EXPECT_EQ(older.hid().writes()[0][4], 0x00);
    EXPECT_EQ(older.hid().writes()[0][5], 0x04);
}

TEST_F(TouchAreaTest, PointsOfAnotherSpaceThanTheSourceAreRefused)
{
    struct Case {
        const char* name;
        int source;
        calib::TouchAreaPoints points;
    } cases[] = {
        {"camera pixels as editor points", 0, PointSet<CameraPx>{}},
        {"editor points as the automatic area", 1, PointSet<EditorPtUp>{}},
        {"y-down editor units on an eight-point model", 1, PointSet<EditorPtDown>{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        link::transport.linkInfoCode = 0;
        calib::setTouchAreaPoints(c.points);
        // A refusal has to leave no trace but one log line: no report, no change of the info code
        // and no upload. The write and upload counts are not reset between cases, so one slip
        // would also fail the cases after it.
        EXPECT_FALSE(linkObject.saveMasks(c.source, 1, 0));
        EXPECT_EQ(device.hid().writeCount(), 0u);
        EXPECT_EQ(link::transport.linkInfoCode.load(), 0);
        EXPECT_EQ(uploads, 0);
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

// Read into the editor and saved untouched, the table goes back as it was, for every camera of
// the edition lists on the screens the program meets (the conversion there and back truncates:
// on a 1280 x 1024 screen it moved points by a unit at each save). A point moved in the editor
// alone takes its new place.
TEST_F(TouchAreaTest, AnUntouchedAreaSavesAsItWasReadOnEveryScreen)
{
    const auto lists =
        platform::readPropertyList(std::string(PROJECT_SOURCE_ROOT) + "/setup/resources/icon/Tessivane/VQ.plist");
    ASSERT_TRUE(lists.ok()) << lists.error;
    const auto& widths = lists.value.get("ImageSize").get("IMAGE_WIDTH");
    const auto& heights = lists.value.get("ImageSize").get("IMAGE_HEIGHT");
    // A set, because several editions may share a camera size and each size needs only one run.
    std::set<std::pair<int, int>> sensors;
    for (std::size_t e = 0; e < widths.size(); ++e)
        sensors.insert({static_cast<int>(widths.at(e).integer()), static_cast<int>(heights.at(e).integer())});
    // Without this check a list that was read as empty would let the loops below pass with nothing
    // tested.
    ASSERT_GE(sensors.size(), 2u);
    const std::pair<int, int> screens[] = {{1280, 1024}, {1920, 1080}, {1366, 768},  {1024, 768},
                                           {1280, 800},  {1440, 900},  {1600, 900},  {1680, 1050},
                                           {1920, 1200}, {2560, 1440}, {3840, 2160}, {800, 600}};
    for (const int variant : {1, 4}) {
        const bool four = variant == 4;
        for (const auto& [w, h] : sensors)
            for (const auto& [sw, sh] : screens) {
                SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " camera on " + std::to_string(sw) + "x"
                             + std::to_string(sh) + (four ? ", four points" : ", eight points"));
                link::device.hardwareVariant = variant;
                link::device.sensorWidth = w;
                link::device.sensorHeight = h;
                link::setSelectedScreen({0, 0, double(sw), double(sh), true});
                // An area inset by a tenth, each point off by a few sixteenths; cells 32 on as
                // read.
                const double fx[8] = {0.1, 0.5, 0.9, 0.9, 0.9, 0.5, 0.1, 0.1};
                const double fy[8] = {0.1, 0.1, 0.1, 0.5, 0.9, 0.9, 0.9, 0.5};
                const int corners[4] = {0, 2, 4, 6};
                calib::MaskCells table{};
                for (int k = 1; k <= (four ? 4 : 8); ++k) {
                    // Mask point k of a four-point model is a corner: k = 2 is P3, at index 2.
                    // With eight points, mask point k is simply index k - 1.
                    const int p = four ? corners[k - 1] : k - 1;
                    // The added 2k + 1 and 3k push each point off the round position by its own
                    // amount. On a 640 x 480 sensor point 1 is (1024 + 3, 768 + 3), which makes a
                    // lost unit or a swapped point visible.
                    calib::storeMaskPoint(table, k,
                                          {std::trunc(fx[p] * w * 16) + 2 * k + 1, std::trunc(fy[p] * h * 16) + 3 * k});
                }
                // Each cell past the points holds its own index, so a shifted copy would show.
                // With four points, cells 16 to 31 stay 0, which is also what that save stores
                // there.
                for (std::size_t i = 32; i < table.size(); ++i)
                    table[i] = static_cast<std::uint8_t>(i);
                setCells(table);
                linkObject.TouchAdjectPriverMake(0);
                ASSERT_TRUE(linkObject.saveMasks(0, 1, 0));
                EXPECT_EQ(cells(), table);

                auto points = editorPoints();
                // The move is well above one mask unit, which is 0.19 editor units in x for a
                // 640-column sensor on a 3840-column screen, so truncation cannot hide it.
                points[2].x += 3.5;
                points[2].y -= 2.25;
                calib::setTouchAreaPoints(points);
                ASSERT_TRUE(linkObject.saveMasks(0, 1, 0));
                calib::MaskCells moved = table;
                // The expected table changes only P3, which is mask point 2 of four or 3 of eight.
                // The other points must keep their exact cells even though one of them was edited.
                calib::storeMaskPoint(moved, four ? 2 : 3, calib::toMask(points[2], linkObject.MaskPoint()));
                EXPECT_EQ(cells(), moved);
                EXPECT_NE(moved, table);
            }
    }
}

TEST_F(TouchAreaTest, OpeningTheEditorPlacesItAtTheControllersImageAndStartsTheEditing)
{
    std::vector<std::string> calls;
    linkObject.setTouchAreaEditor([&] { calls.push_back("open"); }, [&] { calls.push_back("TouchMake"); });
    auto controller = std::make_shared<AreaController>();
    linkObject.setDeviceDelegate(controller);
    // A start value that the code does not set here: it has to survive the call with 0 and become
    // 1 when the editor opens.
    link::device.autoFormMode = 100;
    linkObject.TouchAdjectPriverMake(0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(link::device.autoFormMode.load(), 100);

    linkObject.TouchAdjectPriverMake(421);
    EXPECT_EQ(calls, (std::vector<std::string>{"open", "TouchMake"}));
    EXPECT_EQ(link::device.autoFormMode.load(), 1);
    const auto state = calib::touchAreaSnapshot();
    EXPECT_EQ(state.maskEditorOriginX, 300);
    EXPECT_EQ(state.maskEditorOriginY, 200);
    // linkObject belongs to the fixture and outlives this body, so the local controller is taken
    // out of it first.
    linkObject.setDeviceDelegate(nullptr);
}

TEST_F(TouchAreaTest, TheDefaultRectangleInsetsByTheEditionsOffset)
{
    // Starts at 1 so that the 0 afterwards is known to come from the call.
    link::transport.maskValid = 1;
    linkObject.MaskConError(20480, 11520);
    EXPECT_EQ(link::transport.maskValid.load(), 0);
    // With the offset 20 the inset is a twentieth of each side: 20480 / 20 = 1024 and 11520 / 20 =
    // 576. The far corner is 20480 - 1024 = 19456 by 11520 - 576 = 10944.
    EXPECT_EQ(maskPoint(1), (MaskUnits{1024, 576}));
    EXPECT_EQ(maskPoint(2), (MaskUnits{10240, 576}));
    EXPECT_EQ(maskPoint(5), (MaskUnits{19456, 10944}));
    EXPECT_EQ(maskPoint(8), (MaskUnits{1024, 5760}));

    link::device.hardwareVariant = 3;
    calib::MaskCells c{};
    calib::storeMaskPoint(c, 6, {55, 66});
    setCells(c);
    linkObject.MaskConError(20480, 11520);
    // The far corner is mask point 3 here and not 5, because the four corners are stored without
    // the edge middles.
    EXPECT_EQ(maskPoint(3), (MaskUnits{19456, 10944}));
    EXPECT_EQ(maskPoint(6), (MaskUnits{55, 66}));   // a four-point model keeps points 5 to 8
}

TEST_F(TouchAreaTest, TheCalibrationRecordGivesAMaskInsideTheSensor)
{
    // Starts from the present settings, so the mask offsets set by the fixture stay in place.
    platform::PropertyList vq = link::editionSettings();
    platform::PropertyList factors, entry;
    entry.set("x", platform::PropertyList::Array{1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0});
    entry.set("y", platform::PropertyList::Array{0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5});
    factors.append(entry);
    vq.set("calibrationToMask", factors);
    link::tables().with([&](link::Tables& t) { t.editionSettings = vq; });
    link::device.mountingMode = 1;
    calib::calibrationTables().with([&](calib::CalibrationTables& t) {
        auto& record = t.calibrationRecord;
        // Two bytes a coordinate, low byte first: 00 40 is 0x4000 = 16384. Records and mask points
        // are numbered differently: record 5 ends up as mask point 2 and record 1 as mask point 3.
        record[0] = {0x00, 0x40, 0x00, 0x40, 0, 0};   // the centre of the device range
        record[5] = {0x00, 0x00, 0x00, 0x00, 0, 0};   // the device's origin
        record[1] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0};   // beyond the far edge
    });
    linkObject.calibrationToMask();
    EXPECT_EQ(maskPoint(1), (MaskUnits{320 * 16, 240 * 16}));
    // The y factor 0.5 halves the distance from the centre row: the origin's row 0 becomes 240 -
    // 240 / 2 = 120. The centre itself does not move.
    EXPECT_EQ(maskPoint(2), (MaskUnits{16, 120 * 16}));   // x below 1 becomes 16
    EXPECT_EQ(maskPoint(3), (MaskUnits{640 * 16, 480 * 16}));   // held at the far edges
}

} // namespace
} // namespace tessivane::testing
