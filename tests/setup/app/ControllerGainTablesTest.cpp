// The controller's gain tables: the dump of the device's table, the working table, the combined
// table and the region gains the upload takes, and the debug window's region-gain writes.
#include "tests/setup/app/ControllerTestSupport.h"

#include "setup/app/LightPanel.h"
#include "setup/app/RadioMatrix.h"
#include "setup/app/RegionGainFields.h"
#include "setup/calibration/AnalysisState.h"
#include "setup/calibration/CameraState.h"
#include "setup/calibration/GainTableFiles.h"
#include "setup/calibration/GainTableState.h"
#include "setup/device/EventGeneratorVQ3.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

namespace tessivane::testing {
namespace {

using platform::HidReport;

// A table text whose first cells are the given values, the rest 0.
std::string tableText(std::initializer_list<int> first)
{
    // Every cell starts at 0 and the text covers the whole grid, so tableText({7, 250, 0}) gives 7
    // and 250 in cells 0 and 1 and zeros everywhere else. The list must not hold more than
    // kGainCells values, as the loop does not check.
    std::vector<std::uint8_t> table(calib::kGainCells, 0);
    std::size_t i = 0;
    for (int v : first)
        table[i++] = static_cast<std::uint8_t>(v);
    return calib::gainTableText(table.data());
}

// 31 December 2025, 23:30 local time, as a fixed clock for the dump's file names. The moment is a
// hard one for a date: a zone west of Greenwich already has 1 January in UTC, and the ISO
// week-based year is already 2026.
std::chrono::system_clock::time_point newYearsEve()
{
    std::tm t{};
    t.tm_year = 2025 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 30;
    // A negative value lets mktime work out from the local zone whether daylight saving time
    // applies, so the hour stays 23:30 wherever the test runs.
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t));
}

// Tests of the gain tables in files, in the controller and on the wire. The region-gain fields
// live outside the controller and outlast a test, so they are reset both before and after each
// one.
class ControllerGainTablesTest : public ControllerEnvironment {
protected:
    ControllerGainTablesTest() { ui::resetRegionGainFields(); }
    ~ControllerGainTablesTest() override { ui::resetRegionGainFields(); }

    // The newer model of the test build (product id 1280) or an older one.
    void model(int pid)
    {
        // The product id and its limit are kept twice, for the interface and for the link, and
        // both copies must agree. Only the program's idea of the model changes here: the simulated
        // device stays a 1280, and the mounting mode is left to the test.
        ui::devicePid = pid;
        ui::pidRangeLimit = 1296;
        link::device.devicePid = pid;
        link::device.pidRangeLimit = 1296;
    }
    std::string messageFolder() const { return bundle.writableDataPath() + "/message"; }
    // The device of the test build on the bus, until the fixture goes (the link the controller
    // uses may be made as late as the teardown).
    SimulatedVQ3Device& kit()
    {
        // Made at the first call, so a test that never asks for the device runs with none on the
        // bus. Later calls return the same one.
        if (!device_)
            device_.emplace(usb, 1280);
        return *device_;
    }

private:
    std::optional<SimulatedVQ3Device> device_;
};

// Two dumps run on a day whose number 1 is already taken. The first gets number 0 and the second
// must pass over 1 and take 2, leaving the earlier file as it was.
TEST_F(ControllerGainTablesTest, EachDumpReadsTheDevicesTableIntoAFileOfItsOwn)
{
    SimulatedVQ3Device& device = kit();
    // A read at offset o answers the 32 cells (o / 32 + i) mod 256.
    device.setReplyEdit([](const HidReport& command, HidReport& reply) {
        // The offset stands in bytes 2 and 3, low byte first, and the cells of the reply start at
        // byte 4. Offset 4096, for example, arrives as 0x00 0x10 and is chunk 128.
        if (command[0] == 0x12 && command[1] == 0x00) {
            const int chunk = (command[2] | (command[3] << 8)) / 32;
            for (int i = 0; i < 32; ++i)
                reply[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>((chunk + i) % 256);
        }
    });
    link();
    controller().gainTableDumpClock = [] { return newYearsEve(); };
    ui::uiReady = 1;
    ui::debugWindowEnabled = 1;
    // A dump of an earlier run of the same day.
    bundle.addWritableFile("message/2025-12-31-ReadGainTable-1.csv", "earlier\n");

    device.hid().clearWrites();
    // Both dumps are asked for before settle() waits, so the second must find its own file name
    // without any pause between them.
    controller().ReadGainTable_SW();
    controller().ReadGainTable_SW();
    settle();
    int reads = 0;
    for (const auto& w : device.hid().writes())
        reads += w[0] == 0x12 && w[1] == 0x00;
    // One dump is 8192 cells in chunks of 32, which is 256 reads, and there are two dumps.
    EXPECT_EQ(reads, 512);

    const std::string first = messageFolder() + "/2025-12-31-ReadGainTable-0.csv";
    const std::string second = messageFolder() + "/2025-12-31-ReadGainTable-2.csv";
    const auto values = calib::readGainTableFile(first);
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[31], 31);
    EXPECT_EQ(values[32], 1);          // chunk 1 continues line 0
    EXPECT_EQ(values[128], 4);         // line 1 starts with chunk 4
    // The last cell is number 31 of chunk 255: (255 + 31) mod 256 = 30.
    EXPECT_EQ(values[8191], 255 + 31 - 256);
    EXPECT_TRUE(std::filesystem::exists(second));
    std::ifstream earlier(messageFolder() + "/2025-12-31-ReadGainTable-1.csv");
    std::string text((std::istreambuf_iterator<char>(earlier)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "earlier\n");
    // The counter holds the next number to try: 0 was used, 1 was found taken, 2 was used, so 3 is
    // left.
    EXPECT_EQ(calib::gainTableDumpCounter.load(), 3);
    // The dumps' folder is the user's alone, as every debug file's.
    EXPECT_EQ(std::filesystem::status(messageFolder()).permissions(), std::filesystem::perms::owner_all);

    // Without the debug window nothing is read.
    ui::debugWindowEnabled = 0;
    // uiReady stays 1 from above, so the debug window's flag alone must stop the read.
    device.hid().clearWrites();
    controller().ReadGainTable_SW();
    settle();
    EXPECT_EQ(device.hid().writeCount(), 0u);
}

// One chunk of the dump gets no answer. Its cells become zeros, while the reads before and after
// it go on as usual.
TEST_F(ControllerGainTablesTest, AReadThatGoesUnansweredGivesZerosForItsChunkOnlyAndEveryLaterReadIsSent)
{
    SimulatedVQ3Device& device = kit();
    device.setReplyEdit([](const HidReport& command, HidReport& reply) {
        if (command[0] == 0x12 && command[1] == 0x00) {
            const int chunk = (command[2] | (command[3] << 8)) / 32;
            // The answers run from 1 to 250 and are never 0, so a zero in the file can only stand
            // for a cell that was not read.
            for (int i = 0; i < 32; ++i)
                reply[static_cast<std::size_t>(4 + i)] = static_cast<std::uint8_t>(1 + (chunk + i) % 250);
        }
    });
    // The read at offset 160 (chunk 5) is never answered.
    device.setUnanswered([](const HidReport& c) { return c[0] == 0x12 && c[1] == 0x00 && c[2] == 160 && c[3] == 0; });
    link();
    controller().gainTableDumpClock = [] { return newYearsEve(); };
    ui::uiReady = 1;
    ui::debugWindowEnabled = 1;

    device.hid().clearWrites();
    controller().ReadGainTable_SW();
    settle();
    // The set holds the distinct offsets and the counter holds every write, which tells a chunk
    // that was skipped from one that was asked for repeatedly.
    std::set<int> offsets;
    int reads = 0;
    for (const auto& w : device.hid().writes())
        if (w[0] == 0x12 && w[1] == 0x00) {
            ++reads;
            offsets.insert(w[2] | (w[3] << 8));
        }
    EXPECT_EQ(offsets.size(), 256u);   // every chunk was asked for
    // The 255 answered chunks take one read each, and chunk 5 is asked for as often as a command
    // may be attempted.
    EXPECT_EQ(reads, 255 + EventGeneratorVQ3::kMaxCommandAttempts);
    // One lost read must not mark the device as not answering.
    EXPECT_FALSE(link().kitNotAnswering());

    const auto values = calib::readGainTableFile(messageFolder() + "/2025-12-31-ReadGainTable-0.csv");
    for (int chunk = 0; chunk < 256; ++chunk)
        for (int i = 0; i < 32; ++i) {
            const int cell = chunk * 32 + i;
            ASSERT_EQ(values[static_cast<std::size_t>(cell)], chunk == 5 ? 0 : 1 + (chunk + i) % 250) << "cell " << cell;
        }
}

// A plain file named "message" takes the place of the folder, so the folder cannot be made. The
// dump has to notice this before its first read, and it uses up no number: the counter stays 0.
TEST_F(ControllerGainTablesTest, ADumpWithoutAWritableMessageFolderIsReportedAndReadsNothing)
{
    SimulatedVQ3Device& device = kit();
    link();
    ui::uiReady = 1;
    ui::debugWindowEnabled = 1;
    bundle.addWritableFile("message", "a file where the folder would be");
    device.hid().clearWrites();
    controller().ReadGainTable_SW();
    settle();
    EXPECT_EQ(device.hid().writeCount(), 0u);
    EXPECT_TRUE(log.contains("Gain table dump"));
    EXPECT_EQ(calib::gainTableDumpCounter.load(), 0);
}

// Product id 1280 takes result-15.csv and 257 takes result-12.csv; both files are present, so a
// wrong choice shows in the values. Gains are held between 15 and 230, but a 0 stays 0: 7, 250, 0
// become 15, 230, 0.
TEST_F(ControllerGainTablesTest, TheWorkingTableIsTheLastResultOfTheModelAndThePreviewAppliesIt)
{
    bundle.addResource("result-15.csv", tableText({7, 250, 0}));
    bundle.addResource("result-12.csv", tableText({100}));
    model(1280);
    ui::sensorWidth = 16;
    ui::sensorHeight = 8;
    controller().readGainTableVQ();
    auto table = calib::gainTable().snapshot();
    ASSERT_EQ(table.size(), 8192u);
    EXPECT_EQ((std::vector<std::uint32_t>(table.begin(), table.begin() + 3)), (std::vector<std::uint32_t>{15, 230, 0}));
    EXPECT_EQ(controller().cameraSettings().gainTable, table);
    ASSERT_TRUE(camera::imageBuffer());
    // One pixel for each sensor position: 16 x 8 = 128.
    EXPECT_EQ(camera::imageBuffer()->pixels.size(), 128u);

    // An older model off the ceiling: three rows down; a rewritten copy comes first.
    bundle.addWritableFile("result-12.csv", tableText({120}));
    model(257);
    link::device.mountingMode = 1;
    controller().readGainTableVQ();
    table = calib::gainTable().snapshot();
    // A row has 128 cells, so the shift of three rows moves cell 0 to cell 384 and leaves zeros in
    // front. The value 120 shows that the writable copy was read, not the bundled 100.
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[3 * 128], 120u);
}

TEST_F(ControllerGainTablesTest, TheCombinedTableComesFromTheModelsFiles)
{
    bundle.addResource("Demo.csv", tableText({250, 7, 0}));
    bundle.addResource("agjgain-15.csv", tableText({33}));
    bundle.addResource("Demo-12.csv", tableText({0, 5, 200, 40}));
    bundle.addResource("agjgain-12.csv", tableText({100, 0, 100, 10}));
    // Each call has the controller combine the table anew, so a change of model, mounting or
    // source shows at once.
    const auto first = [&](std::size_t n) {
        const auto t = controller().regionGain_();
        EXPECT_EQ(t.size(), 8192u);
        return std::vector<std::uint32_t>(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n));
    };
    model(1280);
    link::device.mountingMode = 3;
    // Here only the upper limit of 240 acts: 250 is lowered, while 7 is not raised to 15.
    EXPECT_EQ(first(3), (std::vector<std::uint32_t>{240, 7, 0}));
    link::device.mountingMode = 1;
    EXPECT_EQ(first(1), (std::vector<std::uint32_t>{33}));
    calib::regionGainSource = 1;
    EXPECT_EQ(first(1), (std::vector<std::uint32_t>{0}));
    calib::regionGainSource = 2;
    model(257);
    // A zero in the base file stays 0 even where the second file has 100. The others are combined
    // and then limited: 5 with 0 is raised to 15, and 200 with 100 is lowered to 230.
    EXPECT_EQ(first(4), (std::vector<std::uint32_t>{0, 15, 230, 51}));
}

// The older models' region-weighted table reads the camera state's region cells and factors
// as they are now: what the mask geometry and the spot measurements last wrote.
class ControllerRegionWeightedTableTest : public ControllerGainTablesTest {
protected:
    // The camera state is shared by the whole program, so cells or factors from another test would
    // otherwise weight this table.
    ControllerRegionWeightedTableTest() { camera::resetCameraState(); }
    ~ControllerRegionWeightedTableTest() override { camera::resetCameraState(); }
};

// The base cell is 100 and the second file adds nothing, so the first cell shows the factor
// directly: 100 x 2.0 = 200 and 100 x 0.5 = 50. Both lie between 15 and 230, so those limits
// cannot hide a wrong factor.
TEST_F(ControllerRegionWeightedTableTest, FollowsTheCameraStatesCellsAndFactors)
{
    bundle.addResource("Demo-12.csv", tableText({100, 100}));
    bundle.addResource("agjgain-12.csv", tableText({0, 0}));
    model(257);
    link::device.mountingMode = 3;
    ui::sensorWidth = 640;
    calib::regionGainSource = 1;
    // Band 0 (cells 0 and 6) over row 0, columns 0 to 63; its left factor is target 0's.
    camera::MaskGeometry g;
    g.regionCells[0][0] = {0, 504};
    g.regionCells[0][2] = {200, 480};
    g.regionCells[6][1] = {640, 504};
    camera::setMaskGeometry(g);
    const auto firstCell = [&] { return controller().regionGain_()[0]; };
    EXPECT_EQ(firstCell(), 100u);   // factor 1 until measured
    camera::setRegionFactor(0, 2.0);
    EXPECT_EQ(firstCell(), 200u);
    camera::setRegionFactor(0, 0.5);
    EXPECT_EQ(firstCell(), 50u);
    // A new mask moves the band: row 0 falls outside it.
    g.regionCells[0][0] = {0, 400};
    camera::setMaskGeometry(g);
    // The factor is still 0.5, so the 0 comes from the band having moved away and not from the
    // factor.
    EXPECT_EQ(firstCell(), 0u);
}

TEST_F(ControllerGainTablesTest, NewerModelsOnTheCeilingUploadTheirBaseHeldTo240AndRaisedTo15)
{
    bundle.addResource("Demo.csv", tableText({250, 7, 0}));
    bundle.addResource("result-15.csv", "");
    SimulatedVQ3Device& device = kit();
    EventGeneratorVQ3 linkObject;
    model(1280);
    link::device.mountingMode = 3;
    int started = -1;
    // The result is checked outside the lambda because a failed ASSERT inside it would leave only
    // the lambda and let the test run on. The starting value -1 cannot pass for success.
    onWorker([&] { started = linkObject.startHIDMode(); });
    ASSERT_EQ(started, 0);
    linkObject.setInfoMessage(controllerPointer());
    calib::storeAutoGainTable(calib::AutoGainTable{});
    device.hid().clearWrites();
    onWorker([&] { linkObject.WriteGainTableVQ16OperationFeatures(0); });
    linkObject.setInfoMessage(nullptr);
    linkObject.stopLinkThreads();

    const auto writes = device.hid().writes();
    // The recorded writes were cleared just before the upload, so the first 0x12 command carries
    // its first cells, from byte 4 on.
    const auto chunk0 = std::find_if(writes.begin(), writes.end(), [](const HidReport& w) { return w[0] == 0x12; });
    ASSERT_NE(chunk0, writes.end());
    EXPECT_EQ((std::vector<int>(chunk0->begin() + 4, chunk0->begin() + 7)), (std::vector<int>{240, 15, 0}));
    // The result table is the one before the small values were raised.
    const auto result = calib::readGainTableFile(bundle.writableDataPath() + "/result-15.csv");
    EXPECT_EQ((std::vector<std::int32_t>(result.begin(), result.begin() + 3)), (std::vector<std::int32_t>{240, 7, 0}));
}

// Each case gives a base table or region data that yields no usable gains. The upload must then
// send not even one chunk, leave the last good result file unchanged byte for byte, and set popup
// code 106.
TEST_F(ControllerGainTablesTest, ATableWithoutGainsIsNeitherUploadedNorSavedAndThePopupSaysSo)
{
    const std::string lastGood = tableText({120, 121, 122});
    // Full rows of 100 in every cell, the file ending after row 40.
    std::string cutShort;
    // The grid has 64 rows (8192 / 128), so 24 rows are missing from this text.
    for (int row = 0; row < 40; ++row) {
        std::vector<std::int32_t> line(calib::kGainColumns, 100);
        cutShort += calib::gainTableLine(line.data(), calib::kGainColumns);
    }
    const struct {
        const char* name;
        int pid;
        const char* base;          // the base file the combination reads
        const char* baseText;      // null: the file is not there
        int regionSource;
        const char* result;
    } cases[] = {
        {"newer, base missing", 1280, "Demo", nullptr, 0, "result-15"},
        {"newer, base all zero", 1280, "Demo", "", 0, "result-15"},
        {"newer, base unreadable", 1280, "Demo", "x,y,z\n", 0, "result-15"},
        // A table cut short after its first rows: its missing cells are no zero gains.
        {"newer, base cut short", 1280, "Demo", "cut", 0, "result-15"},
        {"older, base cut short", 257, "Demo-12", "cut", 0, "result-12"},
        {"newer, regions not measured", 1280, "Demo", "90,91\n", 1, "result-15"},
        {"older, base missing", 257, "Demo-12", nullptr, 0, "result-12"},
        {"older, regions not measured", 257, "Demo-12", "90,91\n", 1, "result-12"},
        // Gains, but in no row the shaping keeps (a row in use has a gain in its column 63).
        {"older, no row in use", 257, "Demo-12", "90,91\n", 0, "result-12"},
    };
    controller().makeWindows();
    SimulatedVQ3Device& device = kit();
    link();   // the program's own link, which the popup uses
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The base file of an earlier case must not serve this one, so it is removed from both
        // folders. Removing a file that is not there is no error.
        for (const std::string& folder : {bundle.resourcePath(), bundle.writableDataPath()})
            std::filesystem::remove(folder + "/" + c.base + ".csv");
        // The text "cut" is only a marker for the shortened table built above; a null pointer
        // leaves the base file out altogether.
        if (c.baseText)
            bundle.addResource(std::string(c.base) + ".csv",
                               std::string(c.baseText) == "cut" ? cutShort : std::string(c.baseText));
        bundle.addResource(std::string(c.result) + ".csv", "");
        const std::string resultPath = bundle.addWritableFile(std::string(c.result) + ".csv", lastGood);
        calib::regionGainSource = c.regionSource;
        // Cleared for each case, so that the 106 of the case before cannot pass for this one's.
        ui::popupCode = 0;

        EventGeneratorVQ3 linkObject;
        // The link is started as model 1280 because that is the product id of the simulated
        // device; the model of the case is set only after the start has succeeded.
        model(1280);
        link::device.mountingMode = 3;
        int started = -1;
        onWorker([&] { started = linkObject.startHIDMode(); });
        ASSERT_EQ(started, 0);
        model(c.pid);   // the kit's link stands for the model's
        linkObject.setInfoMessage(controllerPointer());
        calib::storeAutoGainTable(calib::AutoGainTable{});
        device.hid().clearWrites();
        onWorker([&] {
            if (c.pid >= 1280)
                linkObject.WriteGainTableVQ16OperationFeatures(0);
            else
                linkObject.WriteGainTable3OperationFeatures(0);
        });
        linkObject.setInfoMessage(nullptr);
        linkObject.stopLinkThreads();
        // Runs the work waiting for the main thread before the results are checked.
        mainThread.runPending();

        const auto writes = device.hid().writes();
        EXPECT_EQ(std::count_if(writes.begin(), writes.end(), [](const HidReport& w) { return w[0] == 0x12; }), 0);
        std::ifstream in(resultPath, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), lastGood);
        EXPECT_EQ(ui::popupCode.load(), 106);
    }
    calib::regionGainSource = 0;
}

// Each region field is the sum of two neighbouring characters of the text: field 0 is 65 + 66 =
// 131, and field 23 takes characters 46 and 47, 'u' and 'v'. Product id 1280 shows 24 fields and
// 257 shows 16.
TEST_F(ControllerGainTablesTest, TheRegionFieldsComeFromTheEditionsText)
{
    std::initializer_list<int> text = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q',
                                       'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h',
                                       'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x'};
    // Edition index 1 picks the middle text; the short ones on either side would give other values
    // if the index were off by one.
    vq.set("RangeGainMaxData", platform::PropertyList::Array{textTable({'a'}), textTable(text), textTable({'z'})});
    writeLists();
    controller();
    ui::editionIndex = 1;
    model(1280);
    controller().WriteRegionGainTData_();
    const auto values = controller().regionTableGain_();
    EXPECT_EQ(values[0], 131u);   // 'A' + 'B'
    EXPECT_EQ(values[23], static_cast<std::uint32_t>('u' + 'v'));
    EXPECT_EQ(ui::regionGainFields().snapshot().shown, 24);

    model(257);
    controller().WriteRegionGainTData_();
    const auto older = ui::regionGainFields().snapshot();
    EXPECT_EQ(older.shown, 16);
    EXPECT_EQ(older.values[15], 'e' + 'f');
    // Field 16 held 'g' + 'h' for the model before, so the change to fewer fields must also clear
    // those no longer shown.
    EXPECT_EQ(older.values[16], 0);
}

TEST_F(ControllerGainTablesTest, TheRegionGainWritesSaveTheDevicesTouchAreaWithAnUpload)
{
    SimulatedVQ3Device& device = kit();
    auto& l = link();
    int uploads = 0;
    // The upload is replaced by a counter, so the test sees that it was started without a table
    // going out. The lambda refers to a local variable, which is why the hook is taken out again
    // at the end.
    l.setGainTableUpload([&uploads](EventGeneratorVQ3&) { ++uploads; });
    controller().makeWindows();
    auto* choice = controller().lightPanel()->control<RadioMatrix>("CalibrationPnambur");
    ASSERT_NE(choice, nullptr);

    struct Case {
        const char* name;
        int pid;
        int row;   // 0 automatic (autoP1), 1 manual
        // The expected source depends on model and row together: row 1 gives source 2 on 1280 but
        // source 1 on 257.
        int source;
    } cases[] = {{"newer", 1280, 1, 2}, {"older, automatic", 257, 0, 2}, {"older, manual", 257, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model(c.pid);
        choice->selectCellAtRow(c.row);
        // Set back to 0 so that the 1 checked below comes from this case.
        link::device.gainTableMode = 0;
        device.hid().clearWrites();
        controller().Writeregiongain();
        settle();
        EXPECT_EQ(calib::regionGainSource.load(), c.source);
        EXPECT_EQ(link::device.gainTableMode.load(), 1);
        bool maskWritten = false;
        // 0x04 0x01 0x04 is the command that writes the touch area; one such write among the
        // others is enough.
        for (const auto& w : device.hid().writes())
            maskWritten = maskWritten || (w[0] == 0x04 && w[1] == 0x01 && w[2] == 0x04);
        EXPECT_TRUE(maskWritten);
    }
    EXPECT_EQ(uploads, 3);
    l.setGainTableUpload(nullptr);
}

} // namespace
} // namespace tessivane::testing
