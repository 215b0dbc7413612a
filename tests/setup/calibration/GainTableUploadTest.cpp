// The gain-table upload on a simulated device and virtual time: the chunk stream, the three
// writers and the table files they save, the modes, the monitor's code 21, and a removal
// during an upload.
#include "setup/calibration/AnalysisState.h"
#include "setup/calibration/GainTableComputation.h"
#include "setup/calibration/GainTableFiles.h"
#include "setup/calibration/GainTableState.h"
#include "setup/calibration/TouchAreaState.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "tests/setup/device/LinkTestSupport.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

#include <fstream>
#include <iterator>

namespace tessivane::testing {
namespace {

using platform::HidReport;

// The controller's part in an upload: the combined table, the region gains, the profile load.
class UploadController final : public QuillrayVQ3CallbackProtocol {
public:
    // Returns a copy, so an upload works on the values the test had set when it asked for them.
    std::vector<std::uint32_t> regionGain_() override { return table; }
    std::array<std::uint32_t, 24> regionTableGain_() override { return regions; }
    // Recorded as a list so that tests can tell both which mode was loaded and how often an upload
    // reached this closing step.
    void PenModeType(int mode) override { profiles.push_back(mode); }
    void deviceWriteFailed(const std::string& reason) override { writeFailures.push_back(reason); }
    std::vector<std::string> writeFailures;
    std::vector<std::uint32_t> table = std::vector<std::uint32_t>(calib::kGainCells, 0);
    std::array<std::uint32_t, 24> regions{};
    std::vector<int> profiles;
};

// Sleeps on the link tests' virtual time; while `monitorClears` is set, the controller's monitor
// takes every code 21 it finds after a sleep and clears it, as its thread does.
class MonitorSleeper final : public platform::Sleeper {
public:
    explicit MonitorSleeper(AutoClock& clock) : clock_(clock) {}
    void sleepFor(std::chrono::microseconds d) override
    {
        // The virtual clock moves first and the code is looked at afterwards, on the sleeping
        // thread itself. An upload waiting for the monitor is thus answered within its own sleep,
        // with no second thread and no timing to depend on.
        clock_.sleepFor(d);
        if (monitorClears.load() && link::transport.linkInfoCode.load() == 21) {
            link::transport.linkInfoCode = 0;
            ++cleared;
        }
    }
    // Atomic, as is the counter below, because the sleeper is installed as a service and may be
    // called from an upload thread while the test reads or sets them.
    std::atomic<bool> monitorClears{true};
    std::atomic<int> cleared{0};

private:
    AutoClock& clock_;
};

// Keeps the reports whose first byte is 0x12, chunks and commits alike, in the order they were
// written. Tests use the position as the chunk number, so the order must be preserved.
std::vector<HidReport> gainCommands(const std::vector<HidReport>& writes)
{
    std::vector<HidReport> out;
    for (const auto& w : writes)
        if (w[0] == 0x12)
            out.push_back(w);
    return out;
}
// The offset is sent low byte first: the last chunk's 7936 (0x1F00) travels as 0x00, 0x1F.
int offsetOf(const HidReport& r) { return r[2] | (r[3] << 8); }

// Reads the bytes unchanged for exact comparison. A file that cannot be opened gives an empty
// string.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

constexpr std::uint16_t kNewerPid = 1280;
constexpr std::uint16_t kOlderPid = 257;

// Connects a link object to a simulated device and gives the tests access to both ends: the
// controller that supplies the tables and the reports that reach the device. Link state lives in
// shared namespaces, so the constructor sets the values these tests depend on and the destructor
// ends the threads before any member goes.
class GainTableUploadTest : public LinkEnvironment {
protected:
    explicit GainTableUploadTest(std::uint16_t pid = kNewerPid) : device(usb, pid), useSleeper_(sleeper)
    {
        // The read-back cache is shared between tests; registers left by an earlier one would
        // otherwise be taken for this device's.
        commands::resetReadBack();
        link::device.devicePid = pid;
        link::device.pidRangeLimit = 1296;
        link::device.hardwareVariant = 1;
        link::device.sensorWidth = 640;
        link::device.sensorHeight = 480;
        link::device.linkEditionIndex = 0;
        link::device.mountingMode = 3;
        // Started only after the device values above are set, and before the controller is
        // attached.
        EXPECT_EQ(linkObject.startHIDMode(), 0);
        linkObject.setInfoMessage(unowned(controller));
        // A writer does not create a table file that the bundle lacks, so each table must exist as
        // a resource before a save can be observed.
        for (const char* name : {calib::kOlderBaseTable, calib::kOlderAdjustTable, calib::kNewerCeilingTable,
                                 calib::kNewerOtherTable, calib::kOlderResultTable, calib::kNewerResultTable})
            bundle.addResource(std::string(name) + ".csv", shipped);
        // Drops the reports and sleeps of the start-up, so tests count only what their own upload
        // causes and can rely on the first recorded write being theirs.
        device.hid().clearWrites();
        clock.clear();
    }
    ~GainTableUploadTest() override
    {
        // The order matters: an upload thread still running uses the controller, so it is joined
        // before the controller is detached, and the link's own threads are stopped last. Members
        // are destroyed only after this body.
        linkObject.joinGainTableUpload();
        linkObject.setInfoMessage(nullptr);
        linkObject.stopLinkThreads();
        commands::resetReadBack();
    }

    // Stores an automatic table filled with one value. `measured` decides whether a writer may
    // save it as the base table; an unmeasured one merely lets the writer run.
    static void setAutoGainTable(std::uint8_t value, bool measured)
    {
        calib::AutoGainTable t;
        std::fill_n(t.cells.begin(), calib::kGainCells, value);
        t.measured = measured;
        calib::storeAutoGainTable(t);
    }
    // Saves go to the writable path and leave the bundle's resource alone; tests compare the two
    // places separately.
    std::string writable(const char* name) const { return bundle.writableDataPath() + "/" + name + ".csv"; }
    std::string resource(const char* name) const { return bundle.resourcePath() + "/" + name + ".csv"; }
    std::vector<HidReport> sent() { return gainCommands(device.hid().writes()); }

    // Has line breaks but no digits, unlike a table the writer produces, so any save over it would
    // show in a text comparison.
    const std::string shipped = std::string(calib::kGainRows, '\n');   // a table of zeros as shipped
    SimulatedVQ3Device device;
    EventGeneratorVQ3 linkObject;
    UploadController controller;
    MonitorSleeper sleeper{clock};

private:
    // The last member, hence destroyed first: the previous sleeper is back in place before
    // `sleeper` is gone.
    platform::Services::Override<platform::Sleeper> useSleeper_;
};

TEST_F(GainTableUploadTest, TheUploadSends249ChunksThenOneCommitAndNothingFromByte7968On)
{
    setAutoGainTable(0, false);
    // The three values cover the three treatments of a cell: 0 stays 0, 7 is raised to 15, and
    // 0x1FA is cut to its low byte 0xFA = 250, which is sent without being held to 230.
    for (std::size_t i = 0; i < controller.table.size(); ++i)
        controller.table[i] = i % 3 == 0 ? 0 : (i % 3 == 1 ? 7 : 0x1FA);   // 0, 7, and 250 in the low byte
    // Holds the pause flag as seen by the device at each gain command, commit included; checking
    // it only after the upload would miss a gap.
    std::vector<int> pausedAtChunk;
    device.setOnCommand([&](const HidReport& r) {
        if (r[0] == 0x12)
            pausedAtChunk.push_back(link::points.pointsPollingPaused.load());
    });
    // Mode 1 uploads without waiting for the monitor, so the sleeps counted below are the upload's
    // own.
    link::device.gainTableMode = 1;
    linkObject.writeRanigGain(0);

    const auto commands = sent();
    ASSERT_EQ(commands.size(), 250u);
    // 249 chunks of 32 cells cover cells 0 to 7967. The remaining 224 cells of the 8192 are not
    // sent.
    for (int k = 0; k < 249; ++k) {
        const HidReport& c = commands[static_cast<std::size_t>(k)];
        ASSERT_EQ(c[1], 0x01) << k;
        ASSERT_EQ(offsetOf(c), k * 32) << k;
        for (int i = 0; i < 32; ++i) {
            const std::size_t cell = static_cast<std::size_t>(k * 32 + i);
            ASSERT_EQ(c[4 + i], cell % 3 == 0 ? 0 : (cell % 3 == 1 ? 15 : 250)) << "cell " << cell;
        }
    }
    EXPECT_EQ((std::vector<int>(commands.back().begin(), commands.back().begin() + 4)), (std::vector<int>{0x12, 0x02, 0, 0}));
    EXPECT_TRUE(std::all_of(pausedAtChunk.begin(), pausedAtChunk.end(), [](int p) { return p == 1; }));
    EXPECT_EQ(link::points.pointsPollingPaused.load(), 0);
    EXPECT_EQ(clock.count(std::chrono::milliseconds(5)), 250);   // after each chunk and before the commit
    EXPECT_EQ(controller.profiles, (std::vector<int>{0}));
    EXPECT_EQ(link::transport.linkInfoCode.load(), 0);
}

TEST_F(GainTableUploadTest, TheNewerWriterSavesOnlyAMeasuredTableAsItsBase)
{
    struct Case {
        const char* name;
        int mounting;
        bool measured;
        const char* base;   // the base file written, or null
    } cases[] = {
        {"unmeasured", 3, false, nullptr},
        {"measured, ceiling", 3, true, calib::kNewerCeilingTable},
        {"measured, front", 1, true, calib::kNewerOtherTable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Files from the previous case are removed, so one found afterwards was written in this
        // pass.
        for (const char* name : {calib::kNewerCeilingTable, calib::kNewerOtherTable, calib::kNewerResultTable})
            std::remove(writable(name).c_str());
        link::device.mountingMode = c.mounting;
        setAutoGainTable(c.measured ? 44 : 0, c.measured);
        // Differs from the automatic table's 44, so the files show their source: the base comes
        // from the automatic table, the result from the controller's combined one.
        controller.table.assign(calib::kGainCells, 9);
        // Called directly instead of through writeRanigGain, which leaves the mode handling and
        // its waits out of this test.
        linkObject.WriteGainTableVQ16OperationFeatures(0);

        for (const char* name : {calib::kNewerCeilingTable, calib::kNewerOtherTable}) {
            // The null test comes first because a std::string must not be built from a null
            // pointer.
            const bool expected = c.base && std::string(c.base) == name;
            EXPECT_EQ(std::ifstream(writable(name)).good(), expected) << name;
            if (expected) {
                EXPECT_EQ(calib::readGainTableFile(writable(name))[4000], 44);
            }
        }
        // The result is the table before small values are raised; the bundle's copy stays.
        EXPECT_EQ(calib::readGainTableFile(writable(calib::kNewerResultTable))[100], 9);
        EXPECT_EQ(fileText(resource(calib::kNewerResultTable)), shipped);
    }
}

TEST_F(GainTableUploadTest, WithoutAnAutomaticTableTheNewerWriterDoesNothing)
{
    // No automatic table has been stored here, unlike in the other tests. That alone stops the
    // writer, even though the controller could supply a combined table.
    link::device.gainTableMode = 1;
    linkObject.writeRanigGain(0);
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(std::ifstream(writable(calib::kNewerResultTable)).good());
}

TEST_F(GainTableUploadTest, ModesAndTheMonitorsCode21)
{
    struct Case {
        const char* name;
        int mode;
        int variant;
        bool monitor;
        std::size_t gainCommands;
        // 1,245 ms is 249 chunks at 5 ms each, and another 5 ms precedes the commit. With the
        // monitor answering, the first case sums to 1,950 ms. Without it the 50 ms step becomes
        // the full 10 s limit, giving 11,900 ms. Variant 4 in mode 0 skips the table and its
        // pauses, yet still waits for the monitor and finishes with 500 ms.
        std::chrono::microseconds slept;   // paused by the upload thread
        int cleared;                       // codes 21 the monitor took
    } cases[] = {
        {"mode 0, the monitor answers", 0, 1, true, 250, 1'245ms + 5ms + 150ms + 50ms + 500ms, 1},
        {"mode 0, no monitor: 10 s", 0, 1, false, 250, 1'245ms + 5ms + 150ms + 10'000ms + 500ms, 0},
        {"mode 0, variant 4 uploads nothing", 0, 4, true, 0, 50ms + 500ms, 1},
        {"mode 1 waits for no monitor", 1, 4, false, 250, 1'245ms + 5ms + 50ms + 500ms, 0},
        {"a negative mode does nothing", -1, 1, true, 0, 0ms, 0},
    };
    setAutoGainTable(0, false);
    controller.table.assign(calib::kGainCells, 30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        device.hid().clearWrites();
        clock.clear();
        // The counter runs on across cases, so it is reset for each.
        sleeper.cleared = 0;
        sleeper.monitorClears = c.monitor;
        controller.profiles.clear();
        link::device.hardwareVariant = c.variant;
        link::device.gainTableMode = c.mode;
        linkObject.writeRanigGain(0);
        EXPECT_EQ(sent().size(), c.gainCommands);
        std::chrono::microseconds paused{0};   // the transport's own short waits left out
        // writeRanigGain runs on the test's own thread here, so only that thread's sleeps are
        // summed. Those below 5 ms count as nothing.
        for (auto d : clock.sleepsOfThisThread())
            paused += d >= 5ms ? d : 0us;
        EXPECT_EQ(paused, c.slept);
        EXPECT_EQ(sleeper.cleared.load(), c.cleared);
        // A negative mode returns before the closing step as well, so not even the profile is
        // loaded.
        EXPECT_EQ(controller.profiles, c.mode >= 0 ? std::vector<int>{0} : std::vector<int>{});
        // The code ends at 0 even where no monitor took it: the upload does not leave it set after
        // giving up.
        EXPECT_EQ(link::transport.linkInfoCode.load(), 0);
    }
}

TEST_F(GainTableUploadTest, TheRegionWriterSendsItsBytesBackToBackAndTellsTheMountingFirst)
{
    link::tables().with([](link::Tables& t) {
        platform::PropertyList vq;
        vq.set("ThreeInOneToSW_INFO", platform::PropertyList::Array{1});
        t.editionSettings = vq;
    });
    // The touch area 96..896 x 96..416 in the register cache.
    commands::readBackValues().with([](commands::ReadBack& rb) {
        // The outline's corners and edge midpoints, clockwise from the top left.
        const int p[8][2] = {{96, 96}, {496, 96}, {896, 96}, {896, 256}, {896, 416}, {496, 416}, {96, 416}, {96, 256}};
        // x and y alternate. The first four points fill registers 20 to 27 and the other four 31
        // to 38; registers 28 to 30 between them hold no point and are left alone.
        for (int k = 0; k < 4; ++k) {
            rb.registerCache[static_cast<std::size_t>(20 + 2 * k)] = p[k][0];
            rb.registerCache[static_cast<std::size_t>(21 + 2 * k)] = p[k][1];
            rb.registerCache[static_cast<std::size_t>(31 + 2 * k)] = p[4 + k][0];
            rb.registerCache[static_cast<std::size_t>(32 + 2 * k)] = p[4 + k][1];
        }
    });
    // Only region 23 differs, so finding its 7 identifies the region that was used. As 7 lies
    // below 15, it also shows that this writer does not raise small values.
    for (std::size_t i = 0; i < 24; ++i)
        controller.regions[i] = static_cast<std::uint32_t>(i == 23 ? 7 : 100);
    link::device.hardwareVariant = 2;
    link::device.mountingMode = 1;
    link::device.gainTableMode = 0;
    linkObject.writeRanigGain(0);

    const auto writes = device.hid().writes();
    ASSERT_FALSE(writes.empty());
    // The mounting report must be the very first write, ahead of every gain command.
    EXPECT_EQ((std::vector<int>(writes.front().begin(), writes.front().begin() + 6)),
              (std::vector<int>{0xFE, 0x01, 0x28, 0x00, 0x35, 0x30}));
    const auto commands = sent();
    ASSERT_EQ(commands.size(), 250u);
    // Mounting mode 1 reverses the regions: the first cell of region 0 (cell 10, 10) takes
    // Region23's 7, sent as it is.
    const std::size_t cell = 10 * 128 + 10;
    // Cell 1290 lies in chunk 1290 / 32 = 40, which starts at cell 1280, so it is data byte 10,
    // behind the four header bytes.
    EXPECT_EQ(commands[cell / 32][4 + cell % 32], 7);
    // The other writers pause 5 ms per chunk; this one must not.
    EXPECT_EQ(clock.count(std::chrono::milliseconds(5)), 0);
}

TEST_F(GainTableUploadTest, ASaveStartsTheUploadOnAThreadAndReturnsAtOnce)
{
    setAutoGainTable(0, false);
    controller.table.assign(calib::kGainCells, 40);
    // The hook saveMasks calls after a successful save. It starts the thread and returns, so the
    // save does not wait for the upload.
    linkObject.setGainTableUpload([](EventGeneratorVQ3& l) { l.startWriteRanigGain(); });
    calib::setTouchAreaPoints(calib::PointSet<calib::EditorPtUp>{});
    link::setSelectedScreen({0, 0, 1920, 1080, true});
    linkObject.saveMasks(0, 1, 1);
    // The thread's commit comes after the save has returned.
    for (int i = 0; i < 500 && sent().size() < 250; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(sent().size(), 250u);
}

// A device that misses a command (every attempt at it unanswered) gets no table with a hole
// in it: the upload ends uncommitted, is reported, and the table files stay as they were. A
// miss of only some attempts costs nothing.
TEST_F(GainTableUploadTest, AnUploadReachesTheDeviceWholeOrIsReportedWithTheFilesKept)
{
    const struct {
        const char* name;
        // Offset 160 is chunk 5, so a miss there leaves a partly sent table.
        int offset;        // the chunk whose writes go unanswered; -1 the commit
        // 1000 stands for every attempt; 2 leaves the third one answered.
        int attempts;      // how many of its attempts get no reply
        bool whole;
    } cases[] = {
        {"a chunk missed", 160, 1000, false},
        {"the commit missed", -1, 1000, false},
        {"a chunk answered at its third attempt", 160, 2, true},
    };
    // Old files hold 33 and 44, the new tables 90 and 70. With four different values, a file's
    // content shows whether it was kept or replaced, and by which table.
    const std::string lastBase = calib::gainTableText(std::vector<std::uint8_t>(calib::kGainCells, 33).data());
    const std::string lastResult = calib::gainTableText(std::vector<std::uint8_t>(calib::kGainCells, 44).data());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew in each pass, so every case starts from the same earlier files.
        bundle.addWritableFile(std::string(calib::kNewerCeilingTable) + ".csv", lastBase);
        bundle.addWritableFile(std::string(calib::kNewerResultTable) + ".csv", lastResult);
        setAutoGainTable(90, true);   // measured: the writer saves it as the base first
        controller.table.assign(calib::kGainCells, 70);
        controller.writeFailures.clear();
        int dropped = 0;
        device.setUnanswered([&](const HidReport& r) {
            // The commit is recognised by its second byte, not its offset: its offset bytes are 0,
            // just like those of the first chunk.
            const bool target = r[0] == 0x12 && (c.offset < 0 ? r[1] == 0x02 : r[1] == 0x01 && offsetOf(r) == c.offset);
            // The counter moves only for the targeted command, since && stops before it otherwise.
            // With two attempts, counts 0 and 1 go unanswered and the third write gets its reply.
            return target && dropped++ < c.attempts;
        });
        device.hid().clearWrites();
        // This shared link state outlives a pass, so it is reset to keep one case's misses from
        // affecting the next.
        link::transport.kitSilent = 0;
        link::device.gainTableMode = 1;
        linkObject.writeRanigGain(0);
        // Removed within the pass because the callback refers to `dropped` and `c`, which end with
        // it.
        device.setUnanswered(nullptr);

        const auto commands = sent();
        const auto commits = std::count_if(commands.begin(), commands.end(), [](const HidReport& r) { return r[1] == 0x02; });
        if (c.whole) {
            EXPECT_EQ(commits, 1);
            EXPECT_EQ(commands.back()[1], 0x02);
            EXPECT_TRUE(controller.writeFailures.empty());
            EXPECT_EQ(calib::readGainTableFile(writable(calib::kNewerResultTable))[100], 70);
            EXPECT_EQ(calib::readGainTableFile(writable(calib::kNewerCeilingTable))[100], 90);
        } else {
            // Nothing after the miss goes out: the device keeps its last committed table.
            if (c.offset >= 0) {
                // For a missed commit neither check applies: all chunks are out by then, and the
                // unanswered attempts are themselves commit reports.
                EXPECT_EQ(offsetOf(commands.back()), c.offset);
                EXPECT_EQ(commits, 0);
            }
            // One report per upload, however many attempts failed.
            EXPECT_EQ(controller.writeFailures.size(), 1u);
            EXPECT_EQ(fileText(writable(calib::kNewerResultTable)), lastResult);
            // The base counts too: after a failed upload it must not hold the newly measured 90,
            // or the files would describe a table the device never took.
            EXPECT_EQ(fileText(writable(calib::kNewerCeilingTable)), lastBase);
        }
        // The end of the upload runs in any case: the profile is loaded again.
        EXPECT_EQ(controller.profiles.back(), 0);
    }
}

// The touch area's mask write: one the device does not take starts no gain upload, leaves the
// host's mask table as it was and is reported; saveMasks says it did not save.
TEST_F(GainTableUploadTest, AMaskWriteTheDeviceDoesNotTakeIsReportedAndUploadsNothing)
{
    setAutoGainTable(0, false);
    controller.table.assign(calib::kGainCells, 40);
    // Replaces the upload with a counter, so the test sees whether saveMasks starts one without
    // sending any gain command.
    int uploads = 0;
    linkObject.setGainTableUpload([&](EventGeneratorVQ3&) { ++uploads; });
    calib::setTouchAreaPoints(calib::PointSet<calib::EditorPtUp>{});
    link::setSelectedScreen({0, 0, 1920, 1080, true});
    // Returned by value, so this is a snapshot and not a view of the live table.
    const auto maskBefore = link::tables().with([](const link::Tables& t) { return t.maskTable; });
    // Matches the mask write by its first three bytes; every other report is still answered, so
    // only that step fails.
    device.setUnanswered([](const HidReport& r) { return r[0] == 0x04 && r[1] == 0x01 && r[2] == 0x04; });

    EXPECT_FALSE(linkObject.saveMasks(0, 1, 1));
    EXPECT_EQ(uploads, 0);
    EXPECT_EQ(controller.writeFailures.size(), 1u);
    EXPECT_EQ(link::tables().with([](const link::Tables& t) { return t.maskTable; }), maskBefore);
    EXPECT_NE(link::transport.linkInfoCode.load(), 201);

    // The same save is repeated with the device answering, which shows that a failed one leaves
    // nothing behind that blocks the next.
    device.setUnanswered(nullptr);
    link::transport.kitSilent = 0;
    EXPECT_TRUE(linkObject.saveMasks(0, 1, 1));
    EXPECT_EQ(uploads, 1);
}

class OlderGainTableUploadTest : public GainTableUploadTest {
protected:
    // The base constructor sets mounting mode 3, so mode 1 is set in the body, after it. The older
    // writer shifts the saved table in this mounting.
    OlderGainTableUploadTest() : GainTableUploadTest(kOlderPid) { link::device.mountingMode = 1; }
};

TEST_F(OlderGainTableUploadTest, AZeroFilledUnmeasuredTableIsNeverSavedNorUploaded)
{
    setAutoGainTable(0, false);
    // Rows 10 to 49 in use, with empty rows on both sides.
    for (int r = 10; r < 50; ++r)
        std::fill_n(controller.table.begin() + r * 128, 128, 60u);
    link::device.gainTableMode = 1;
    linkObject.writeRanigGain(0);

    // An unmeasured table is all zeros; saving it would wipe out the base that later combinations
    // start from.
    EXPECT_FALSE(std::ifstream(writable(calib::kOlderBaseTable)).good());
    const auto commands = sent();
    ASSERT_EQ(commands.size(), 250u);
    int nonZero = 0;
    for (int k = 0; k < 249; ++k)
        for (int i = 0; i < 32; ++i) {
            const int b = commands[static_cast<std::size_t>(k)][4 + i];
            nonZero += b != 0;
            ASSERT_TRUE(b == 0 || b >= 15) << "chunk " << k;
        }
    // 40 * 128 = 5120 is the number of cells set above. More must arrive because the shaping also
    // fills rows next to the used ones.
    EXPECT_GT(nonZero, 40 * 128);
}

TEST_F(OlderGainTableUploadTest, AMeasuredTableIsSavedTwoRowsUpOffTheCeiling)
{
    calib::AutoGainTable measured;
    measured.measured = true;
    // Row r holds r + 1, so each value read back names its source row.
    for (int r = 0; r < 64; ++r)
        std::fill_n(measured.cells.begin() + r * 128, 128, static_cast<std::uint8_t>(r + 1));
    calib::storeAutoGainTable(measured);
    linkObject.WriteGainTable3OperationFeatures(0);

    const auto base = calib::readGainTableFile(writable(calib::kOlderBaseTable));
    EXPECT_EQ(base[0], 3);                 // line 0 holds row 2
    EXPECT_EQ(base[61 * 128 + 5], 64);     // line 61 holds row 63
    EXPECT_EQ(base[62 * 128 + 5], 0);      // rows 64 and 65: zeros
    EXPECT_EQ(base[63 * 128 + 127], 0);
    EXPECT_EQ(fileText(resource(calib::kOlderBaseTable)), shipped);
}

TEST_F(OlderGainTableUploadTest, ModeZeroSendsNoGainCommandButStillSetsCode21)
{
    setAutoGainTable(0, false);
    link::device.gainTableMode = 0;
    linkObject.writeRanigGain(0);
    // The newer device with variant 1 sends a table in mode 0; the older one sends none, but goes
    // through the same exchange with the monitor.
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(sleeper.cleared.load(), 1);
    EXPECT_EQ(link::transport.linkInfoCode.load(), 0);
}

TEST_F(GainTableUploadTest, AMissingTableFileIsNotCreated)
{
    // Takes away the resource, so the save finds no table file to replace in either place.
    std::remove(resource(calib::kNewerResultTable).c_str());
    calib::GainBytes table{};
    linkObject.ConversionSaveDemoRegionGainTable(table.data(), 1);
    EXPECT_FALSE(std::ifstream(writable(calib::kNewerResultTable)).good());
    // Nothing to compare: the test passes if the call returns.
    linkObject.ConversionSaveDemoRegionGainTable(table.data(), 2);   // no such table
}

// The shared link with a device on the bus: a removal during the upload ends the thread.
class GainTableRemovalTest : public LinkEnvironment {
protected:
    // Describes the device through the bundle's property list instead of setting link::device by
    // hand, because this test runs on the shared link object. The id listed matches the simulated
    // device's 1280.
    GainTableRemovalTest()
    {
        platform::PropertyList vq;
        vq.set("ControlNumberType", 0);
        vq.set("pidTypesum", platform::PropertyList::Array{1280});
        vq.set("PIDrange", 1296);
        platform::PropertyList size;
        size.set("IMAGE_WIDTH", platform::PropertyList::Array{640});
        size.set("IMAGE_HEIGHT", platform::PropertyList::Array{480});
        vq.set("ImageSize", size);
        bundle.addPropertyList("icon/Tessivane/VQ.plist", vq);
        bundle.addResource("result-15.csv", "");
    }
    UploadController controller;
};

TEST_F(GainTableRemovalTest, ARemovalDuringTheUploadEndsItsThread)
{
    SimulatedVQ3Device device(usb, 1280);
    // A reference to the one shared object, which outlives the test; the controller is therefore
    // detached at the end, before it is destroyed.
    auto& l = EventGeneratorVQ3::sharedEventGeneratorVQ3();
    l.setInfoMessage(unowned(controller));
    // Some automatic table has to be stored, or the writer would send nothing and the twentieth
    // chunk would never come.
    calib::storeAutoGainTable(calib::AutoGainTable{});
    controller.table.assign(calib::kGainCells, 40);
    // Atomic because the device's callback runs on the upload thread while the test thread reads
    // them.
    std::atomic<int> chunks{0};
    std::atomic<bool> atTwenty{false};
    device.setOnCommand([&](const HidReport& r) {
        if (r[0] != 0x12)
            return;
        if (++chunks == 20) {
            atTwenty = true;
            // Holds the upload thread inside the twentieth write in real time, long enough for the
            // test thread to wake and unplug the device.
            std::this_thread::sleep_for(200ms);   // the removal comes meanwhile
        }
    });
    link::device.gainTableMode = 1;
    l.startWriteRanigGain();
    for (int i = 0; i < 500 && !atTwenty.load(); ++i)
        std::this_thread::sleep_for(2ms);
    // Stops the test if the upload never got that far within about a second; the checks below
    // would prove nothing.
    ASSERT_TRUE(atTwenty.load());
    device.unplug();   // the removal joins the thread
    // No command follows the one in progress at the removal, and the count is final because the
    // thread has been joined.
    EXPECT_EQ(chunks.load(), 20);
    // Unlike a missed command, after which the profile is still loaded, a removal skips that
    // closing step.
    EXPECT_TRUE(controller.profiles.empty());
    l.setInfoMessage(nullptr);
}

} // namespace
} // namespace tessivane::testing
