// The automatic forms' link operations on a simulated device and virtual time: the dispatcher
// table, the close of a pattern display, the debug pictures, and the pattern panel offscreen
// (opened, reused, switched from a worker, closed with Escape).
#include "setup/calibration/AutoCalibView.h"
#include "setup/calibration/AutoFormState.h"
#include "setup/calibration/AutoMaskView.h"
#include "setup/calibration/AutoPanel.h"
#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/PatternModel.h"
#include "setup/calibration/PatternPainting.h"
#include "setup/calibration/PatternState.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/EventGeneratorVQ3CommandSet.h"

#include "tests/setup/device/LinkTestSupport.h"
#include "tests/setup/device/SimulatedVQ3Device.h"

#include "platform/desktop/ImageFileWriter.h"
#include "platform/foundation/MainThread.h"
#include "platform/testing/FakeImageFileWriter.h"
#include "platform/testing/QueuedMainThread.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace tessivane::testing {
namespace {

using platform::HidReport;
using Log = std::vector<std::string>;
using FormThread = EventGeneratorVQ3::FormThread;

// These two ids stand for the two device models under test. They part in closing a display of type
// 0, where 257 gets a shutter command first, and in dispatcher type 1, where 257 goes to the
// mounting check whatever the touch-and-pen answer is.
constexpr std::uint16_t kNewerPid = 1280;
constexpr std::uint16_t kOlderPid = 257;

std::string hex(const HidReport& r)
{
    // Reports that begin with 03 are written with 5 bytes and the rest with 10, so the log holds
    // "03 40 00 00 00" but "FE 01 10 00 01 00 06 00 02 0A". Bytes beyond that do not reach the
    // expected strings.
    const std::size_t n = r[0] == 0x03 ? 5 : 10;
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        // Exactly enough for a space, two digits and the terminating zero. The first byte goes
        // without the space.
        char b[4];
        std::snprintf(b, sizeof b, "%s%02X", i ? " " : "", r[i]);
        s += b;
    }
    return s;
}

// One log of everything a test looks at, in order: the commands the device gets, the link's
// pauses of 5 ms and more (not the transport's 2.5 ms before each command), and the
// controller's calls.
struct EventLog {
    // Takes the lock because lines also come from worker threads, as in the panel test that
    // switches from a worker.
    void add(std::string line)
    {
        std::lock_guard lock(mutex);
        lines.push_back(std::move(line));
    }
    // Hands out the lines and leaves the log empty in one locked step, so each comparison sees
    // only what happened since the last one.
    Log take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(lines, {});
    }
    std::mutex mutex;
    Log lines;
};

// Logs the pauses of the threads it watches (the test's own, and workers that ask for it),
// not those of the link's points and geometry threads.
class LoggingSleeper final : public platform::Sleeper {
public:
    // The thread that constructs the sleeper is watched from the start. For the fixture that is
    // the thread running the test.
    LoggingSleeper(AutoClock& clock, EventLog& log) : clock_(clock), log_(log) { watchThisThread(); }
    // Has to be called on the thread to be watched, since it registers the id of its caller.
    void watchThisThread()
    {
        std::lock_guard lock(mutex_);
        watched_.push_back(std::this_thread::get_id());
    }
    void sleepFor(std::chrono::microseconds d) override
    {
        // The line is added before the clock advances, so a pause stands in the log between the
        // command before it and the call after it. The list's lock is already released by then, so
        // the two mutexes are not held together.
        if (d >= std::chrono::milliseconds(5) && watched())
            log_.add("sleep " + std::to_string(d.count()) + " us");
        clock_.sleepFor(d);
    }

private:
    bool watched()
    {
        std::lock_guard lock(mutex_);
        return std::find(watched_.begin(), watched_.end(), std::this_thread::get_id()) != watched_.end();
    }
    // Clock and log are held by reference and must outlive the sleeper. That is why the fixture
    // declares its log ahead of it.
    AutoClock& clock_;
    EventLog& log_;
    std::mutex mutex_;
    std::vector<std::thread::id> watched_;
};

// Stands in for the controller of the link. Calls that report something are logged, while the two
// questions are answered from public fields which a test sets to steer the dispatcher and the hint
// text.
class FormController final : public QuillrayVQ3CallbackProtocol {
public:
    explicit FormController(EventLog& log) : log_(log) {}
    void closePreview() override { log_.add("closePreview"); }
    void PenModeType(int mode) override { log_.add("PenModeType " + std::to_string(mode)); }
    void offTouchAreaWindows() override { log_.add("offTouchAreaWindows"); }
    int ReadtouchAndPen() override { return touchAndPen; }
    std::string Emessage(EventGeneratorVQ3&) override { return instruction; }
    int touchAndPen = 1;
    std::string instruction;

private:
    EventLog& log_;
};

// Member order matters here: the log comes before the sleeper and the controller that refer to it,
// and the service overrides come last, so they are destroyed before the fakes they were given.
class PatternLinkTest : public LinkEnvironment {
protected:
    PatternLinkTest() : sleeper(clock, events), useSleeper_(sleeper), useMainThread_(mainThread), useWriter_(writer)
    {
        link::device.devicePid = kNewerPid;
        link::device.pidRangeLimit = 1296;
        link::device.sensorWidth = 4;
        link::device.sensorHeight = 3;
        commands::resetReadBack();
        // The link starts before the command hook is installed, so its start commands do not reach
        // the log. Long pauses made during the start can, and the take() at the end of the
        // constructor drops them.
        EXPECT_EQ(linkObject.startHIDMode(), 0);
        linkObject.setInfoMessage(unowned(controller));
        // Only the name of the thread body is logged and no form runs, so a test sees which form
        // would have started without its commands or timing. A body other than the two compared
        // here is logged as AutoForm_VQ12.
        linkObject.setFormThreadStarter([this](FormThread body) {
            events.add(body == FormThread::checkCeilingFront ? "checkCeilingFront" : body == FormThread::AutoForm_9 ? "AutoForm_9" : "AutoForm_VQ12");
        });
        device.setOnCommand([this](const HidReport& r) { events.add(hex(r)); });
        // A non-zero mode is needed for the frame pictures: with 0 they count as cancelled and
        // come out unfilled. The dispatcher test uses the same 100 to tell "unchanged" from a
        // newly set mode.
        link::device.autoFormMode = 100;
        events.take();
    }
    ~PatternLinkTest() override
    {
        // Queued jobs run first, while the panel, the controller and the link still exist. The
        // pattern state is reset after that, and Qt's posted events are handled before the link is
        // taken apart.
        mainThread.runPending();
        calib::resetPatternState();
        QApplication::processEvents();
        // The link was given the controller without ownership, so the pointer is withdrawn before
        // the members are destroyed.
        linkObject.setInfoMessage(nullptr);
        linkObject.stopLinkThreads();
        commands::resetReadBack();
    }
    void olderModel() { link::device.devicePid = kOlderPid; }

    SimulatedVQ3Device device{usb, kNewerPid};
    EventLog events;
    LoggingSleeper sleeper;
    platform::testing::QueuedMainThread mainThread;
    platform::testing::FakeImageFileWriter writer;
    FormController controller{events};
    EventGeneratorVQ3 linkObject;

private:
    platform::Services::Override<platform::Sleeper> useSleeper_;
    platform::Services::Override<platform::MainThread> useMainThread_;
    platform::Services::Override<platform::ImageFileWriter> useWriter_;
};

// ---- The dispatcher ----------------------------------------------------------------------------

TEST_F(PatternLinkTest, TheDispatcherTable)
{
    constexpr auto kParked = link::PointsMode::ParkPointer, kTouches = link::PointsMode::Touches;
    struct Case {
        const char* name;
        std::uint16_t pid;
        int touchAndPen;
        int option, type;
        int formMode;
        link::PointsMode points;
        int passes;
        int choice;
        Log events;
    };
    // In the older model's option 7 row the mode goes from 100 to 1, the pass count from 5 to 0
    // and the choice from 0 to 7, and command 40 is sent before the check starts. Where the
    // calibration starts at once, the choice stays 0 although the option is 7.
    const Case cases[] = {
        {"type 2 changes nothing", kNewerPid, 1, 1, 2, 100, kParked, 5, 0, {}},
        {"type 4 changes nothing", kOlderPid, 1, 0, 4, 100, kParked, 5, 0, {}},
        {"type 5 changes nothing", kNewerPid, 0, 5, 5, 100, kParked, 5, 0, {}},
        {"type 7 changes nothing", kNewerPid, 1, 7, 7, 100, kParked, 5, 0, {}},
        {"type 0 gives the points thread back", kNewerPid, 1, 0, 0, 100, kTouches, 5, 0, {}},
        {"(423, 0) gives the points thread back", kOlderPid, 1, 423, 0, 100, kTouches, 5, 0, {}},
        {"type 1, option 7, older model: the mounting check with choice 7", kOlderPid, 1, 7, 1, 1, kParked, 0, 7,
         {"03 40 00 00 00", "checkCeilingFront"}},
        {"type 1, option 1, older model: choice 1", kOlderPid, 0, 1, 1, 1, kParked, 0, 1,
         {"03 40 00 00 00", "checkCeilingFront"}},
        {"type 1, newer model in touch and pen: the mounting check", kNewerPid, 1, 7, 1, 1, kParked, 0, 7,
         {"03 40 00 00 00", "checkCeilingFront"}},
        {"type 1, newer model without touch and pen: the calibration at once", kNewerPid, 0, 7, 1, 1, kParked, 0, 0,
         {"AutoForm_9"}},
        {"type 3: the mounting check, choice unchanged", kNewerPid, 1, 0, 3, 3, kParked, 0, 0,
         {"03 40 00 00 00", "checkCeilingFront"}},
        {"type 6: the touch-area pattern only", kNewerPid, 1, 6, 6, 6, kParked, 0, 0, {}},
    };
    // Everything the dispatcher may change is set again for each row, so a row does not depend on
    // the one before it.
    for (const Case& c : cases) {
        link::device.devicePid = c.pid;
        controller.touchAndPen = c.touchAndPen;
        link::device.autoFormMode = 100;
        link::points.pointsThreadMode = kParked;
        // Starting from 5 makes a reset to 0 visible. Rows that leave the count alone must still
        // show 5.
        calib::autoFormPassCount = 5;
        calib::mountCheckChoice = 0;
        linkObject.setImageQueue(c.option, c.type);
        EXPECT_EQ(link::device.autoFormMode.load(), c.formMode) << c.name;
        EXPECT_EQ(link::points.pointsThreadMode.load(), c.points) << c.name;
        EXPECT_EQ(calib::autoFormPassCount.load(), c.passes) << c.name;
        EXPECT_EQ(calib::mountCheckChoice.load(), c.choice) << c.name;
        EXPECT_EQ(events.take(), c.events) << c.name;
    }
}

// ---- The close of a pattern display -------------------------------------------------------------

TEST_F(PatternLinkTest, CloseTouchPriviewByType)
{
    // The close types 3 to 5 send these cached values back: 6 and 2 appear as the 06 and 02 of the
    // expected FE commands. Those three types differ only in the sixth byte, which is 00, 01 or
    // 03.
    commands::readBackValues().with([](commands::ReadBack& r) {
        r.registerCache[19] = 6;
        r.registerCache[41] = 2;
        r.registerKnown[19] = r.registerKnown[41] = true;   // as the device reported them
    });
    struct Case {
        std::uint16_t pid;
        int type;
        Log events;
    };
    const Log photoOffThenProfile{"03 F1 00 00 00", "sleep 25000 us", "closePreview", "PenModeType 0"};
    // The older model closes the shutter and waits before the steps both models share. The list is
    // built from the common one so that the two expectations cannot drift apart.
    Log shutterFirst{"03 E1 00 00 00", "sleep 224750 us"};
    shutterFirst.insert(shutterFirst.end(), photoOffThenProfile.begin(), photoOffThenProfile.end());
    // Type 0 does the full shutdown, types 1 and 2 only report the pen mode, and 6 and -1 must
    // leave no trace in the log.
    const Case cases[] = {
        {kOlderPid, 0, shutterFirst},
        {kNewerPid, 0, photoOffThenProfile},
        {kNewerPid, 1, {"PenModeType 1"}},
        {kOlderPid, 2, {"PenModeType 2"}},
        {kNewerPid, 3, {"FE 01 10 00 01 00 06 00 02 0A"}},
        {kNewerPid, 4, {"FE 01 10 00 01 01 06 00 02 0A"}},
        {kOlderPid, 5, {"FE 01 10 00 01 03 06 00 02 0A"}},
        {kNewerPid, 6, {}},
        {kOlderPid, -1, {}},
    };
    for (const Case& c : cases) {
        link::device.devicePid = c.pid;
        linkObject.closeTouchPriview(c.type);
        EXPECT_EQ(events.take(), c.events) << "type " << c.type << " pid " << c.pid;
    }
}

// ---- Debug pictures ------------------------------------------------------------------------------

TEST_F(PatternLinkTest, DebugPicturesOfTheFormsFrames)
{
    // Twelve bytes fit the fixture's 4 x 3 sensor, and each value is ten times its index, so a
    // pixel's grey tells which byte it came from.
    const std::vector<std::uint8_t> frame{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110};
    // With 3 as the last argument nothing is written, while the same frames with 2 give three
    // files.
    linkObject.imageVoid(frame, frame, frame, 3);
    EXPECT_TRUE(writer.writes().empty());

    linkObject.imageVoid(frame, frame, frame, 2);
    ASSERT_EQ(writer.writes().size(), 3u);
    // The three pictures are written in order and numbered from 1: AM1, AM2, AM3.
    for (int i = 0; i < 3; ++i) {
        const auto& w = writer.writes()[static_cast<std::size_t>(i)];
        EXPECT_EQ(w.path, bundle.writableDataPath() + "/message/AM" + std::to_string(i + 1) + ".tiff");
        EXPECT_EQ(w.size, QSize(4, 3));
        EXPECT_EQ(w.typeIndex, static_cast<int>(platform::ImageFileType::Tiff));
    }
    const QImage written = platform::readImageFile(writer.writes()[0].path).image;
    // Column 1 of row 2 is byte 2 * 4 + 1 = 9, whose value is 90. A swap of rows and columns or a
    // wrong row length would show here.
    EXPECT_EQ(written.pixel(1, 2), qRgba(90, 90, 90, 255));

    // A frame of another size than the sensor's gives no picture.
    EXPECT_TRUE(linkObject.imageLTouch(std::vector<std::uint8_t>(5)).isNull());
    // This picture has its own fixed size of 128 x 64 and ignores the 4 x 3 sensor. The last pixel
    // shows that the copy reaches the end.
    EXPECT_EQ(linkObject.imageHTouch(std::vector<std::uint8_t>(128 * 64, 7)).pixel(127, 63), qRgba(7, 7, 7, 255));
}

TEST_F(PatternLinkTest, TheFramesPictureStopsWhereTheFormWasCancelled)
{
    const std::vector<std::uint8_t> frame(12, 200);
    EXPECT_EQ(linkObject.imageLTouch(frame).pixel(3, 2), qRgba(200, 200, 200, 255));
    // Mode 0 is how a running form is cancelled. The picture then still has its size but stays
    // fully transparent, so callers cannot take a null image as the sign of a cancel.
    link::device.autoFormMode = 0;
    const QImage cancelled = linkObject.imageLTouch(frame);
    ASSERT_FALSE(cancelled.isNull());
    EXPECT_EQ(cancelled.pixel(0, 0), qRgba(0, 0, 0, 0));
    // The copy asks before each row: a cancel after two rows leaves the third unfilled.
    int rows = 0;
    // The callback is asked with the counter at 0, 1 and 2 and says stop at 2, so rows 0 and 1 are
    // filled.
    const QImage partial = EventGeneratorVQ3::imageWithZanHIDBytes(frame.data(), 4, 3, [&] { return rows++ == 2; });
    EXPECT_EQ(partial.pixel(3, 1), qRgba(200, 200, 200, 255));
    EXPECT_EQ(partial.pixel(0, 2), qRgba(0, 0, 0, 0));
    // The touch-area picture is never cut short.
    EXPECT_EQ(linkObject.Touchimage(frame).pixel(3, 2), qRgba(200, 200, 200, 255));
}

// ---- The pattern panel ---------------------------------------------------------------------------

class PatternPanelTest : public PatternLinkTest {
protected:
    PatternPanelTest()
    {
        link::setSelectedScreen({0, 0, 640, 480, true});
        calib::calibrationTables().with([](calib::CalibrationTables& t) {
            t.calibrationPointCount = 9;
            t.selectedScreenSize = {640, 480};
            t.autoTargetSpotSize = {40, 40};
            const auto targets = calib::nineTargets(10);
            std::copy(targets.begin(), targets.end(), t.autoTargetTable.begin());
        });
        link::device.linkEditionIndex = 0;
        using PL = platform::PropertyList;
        // The size factors are looked up by edition, then mounting, then target. Both mounting
        // lists hold ones, so the dots keep their plain spot size whichever list is taken.
        const PL::Array ones(25, PL(1.0));
        link::tables().with([&](link::Tables& t) {
            t.autoCalibView = PL(PL::Dictionary{{"CalibrationCDSize", PL(PL::Array{PL(PL::Array{PL(ones), PL(ones)})})}});
        });
    }
    // Looked up anew at each call, because opening the dot pattern replaces the panel.
    static AutoPanel* panel() { return calib::patternWindows().patternPanel; }
};

TEST_F(PatternPanelTest, TheDotPatternOpensFullSizeOnTheSelectedScreenAndAFreshPanelEachTime)
{
    linkObject.TouchPriverwindow();
    // A QPointer becomes null if the panel is deleted, so the later comparisons do not use a
    // dangling address.
    QPointer<AutoPanel> first = panel();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->geometry(), QRect(0, 0, 640, 480));
    EXPECT_EQ(link::points.pointsThreadMode.load(), link::PointsMode::ParkPointer);
    EXPECT_EQ(first->contentView(), calib::patternWindows().calibrationPatternView.data());
    EXPECT_EQ(first->contentView()->geometry(), QRect(0, 0, 640, 480));

    // The touch-area pattern reuses the panel; the next dot pattern makes a new one.
    linkObject.AutowindowChTwoPoint();
    EXPECT_EQ(panel(), first.data());
    EXPECT_EQ(first->contentView(), calib::patternWindows().touchAreaPatternView.data());
    EXPECT_EQ(link::points.pointsThreadMode.load(), link::PointsMode::Touches);
    linkObject.TouchPriverwindow();
    EXPECT_NE(panel(), first.data());

    // The 4 shows that the release also resets the pass count. The panel is only hidden by it and
    // can still be reached through panel().
    calib::autoFormPassCount = 4;
    EXPECT_EQ(linkObject.Autowindowrelease(), 1);
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_EQ(calib::autoFormPassCount.load(), 0);
}

TEST_F(PatternPanelTest, AWorkersSwitchPaintsTheModelsDotsOnTheMainThread)
{
    // One target only, so that its mirror image top to bottom holds no dot.
    calib::calibrationTables().with([](calib::CalibrationTables& t) { t.calibrationPointCount = 1; });
    linkObject.TouchPriverwindow();
    // The worker registers itself with the sleeper, otherwise its 50 ms pause would be missing
    // from the log.
    std::thread worker([&] {
        sleeper.watchThisThread();
        linkObject.panelDisplay(1, 1, 1);
    });
    worker.join();
    // The new state is visible as soon as the worker has ended, while the painting still waits as
    // one job for the main thread.
    EXPECT_EQ(linkObject.startPointOpen(), 1);
    EXPECT_EQ(events.take(), (Log{"sleep 50000 us"}));
    ASSERT_EQ(mainThread.runPending(), 1u);

    const QImage shot = panel()->grab().toImage();
    // Target 0 at (10, 90) percent: its dot's centre at (64, 480 - 432) in the view's y-up
    // coordinates, that is row 432 on the screen.
    const auto p = calib::calibrationPattern(calib::currentPatternInputs(linkObject, false), 640, 480);
    // The dot's corner is at (44, 28) with a size of 40, so its centre is (64, 48) counted from
    // below, and the screen row is 480 - 48 = 432.
    const double cx = p.dots[0].x + p.dots[0].width / 2, cy = 480 - (p.dots[0].y + p.dots[0].height / 2);
    EXPECT_EQ(shot.pixel(int(cx), int(cy)), qRgb(255, 255, 255));
    // Row 48 is where the dot would be if the picture were painted upside down, so it must be
    // black.
    EXPECT_EQ(shot.pixel(int(cx), int(480 - cy)), qRgb(0, 0, 0));
    EXPECT_EQ(shot.pixel(320, 10), qRgb(0, 0, 0));

    // State 2: the band over the bottom fifth.
    linkObject.panelDisplay(1, 2, 1);
    // A fifth of 480 is 96, so the band covers rows 384 to 479: row 470 lies inside it and row 370
    // above it.
    const QImage band = panel()->grab().toImage();
    EXPECT_EQ(band.pixel(320, 470), qRgb(255, 255, 255));
    EXPECT_EQ(band.pixel(320, 370), qRgb(0, 0, 0));
}

TEST_F(PatternPanelTest, TheTouchAreaPatternPaintsItsRedFrame)
{
    linkObject.AutoPointOpen(0);
    linkObject.AutowindowChTwoPoint();
    const QImage shot = panel()->grab().toImage();
    // The frame's line is 20 * 640 / 1280 = 10 wide and centred on the view's edge, so about 5
    // pixels of it are visible at the left. The point (320, 100) is clear of the frame and of both
    // diagonals.
    EXPECT_EQ(shot.pixel(1, 240), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(320, 100), qRgb(0, 0, 0));
}

// While a form runs, the dot pattern's plain fields carry the link's instruction text on their
// bottom edge; the dots and the band do not, nor a panel no form runs behind.
TEST_F(PatternPanelTest, ThePlainFieldsCarryTheInstructionTextWhileAFormRuns)
{
    controller.instruction = "Processing\u2026 ";
    // The fixture's sensor is only 3 high. The hint's place is worked out with 480 here, so the
    // sensor gets that height too.
    link::device.sensorHeight = 480;
    const QRect place = calib::hintRect(640, 480, 480);
    // The pixels in the hint's place that differ from the same pattern painted without a form.
    const auto hintPixels = [&](const QImage& without) {
        const QImage shot = panel()->grab().toImage();
        int n = 0;
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
        // inclusive limits.
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                n += shot.pixel(x, y) != without.pixel(x, y);
        return n;
    };
    linkObject.TouchPriverwindow();
    struct Case {
        const char* name;
        int state, fill;
        bool hint;
    } cases[] = {{"dark", 0, 0, true}, {"white", 0, 1, true}, {"dots", 1, 0, false}, {"band", 2, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fill flag and state are set before the reference picture is taken, so the form's start
        // is the only difference between it and the next one.
        calib::patternFillFlag = c.fill;
        linkObject.AutoPointOpen(c.state);
        const QImage without = panel()->grab().toImage();
        EXPECT_FALSE(calib::patternHintShown.load());
        {
            // The scope of this object is the running form: its constructor and its destructor
            // each may queue a repaint, and the block ends before the plain picture is checked.
            const calib::AutoFormRunning form;
            // Its start paints the pattern again.
            EXPECT_EQ(mainThread.runPending(), 1u);
            // More than 30 differing pixels count as text. For dots and band the result must be 30
            // or fewer, and the shown flag has to agree.
            EXPECT_EQ(hintPixels(without) > 30, c.hint);
            EXPECT_EQ(calib::patternHintShown.load(), c.hint);
        }
        // The form's end paints it again, plain.
        EXPECT_EQ(mainThread.runPending(), c.hint ? 1u : 0u);
        EXPECT_EQ(hintPixels(without), 0);
    }
    // Without an instruction text there is no hint.
    controller.instruction.clear();
    calib::patternFillFlag = 0;
    linkObject.AutoPointOpen(0);
    const QImage without = panel()->grab().toImage();
    // This form lasts until the end of the test, so the checks below are made while it runs. Only
    // the missing text keeps the hint away.
    const calib::AutoFormRunning form;
    mainThread.runPending();
    EXPECT_EQ(hintPixels(without), 0);
    EXPECT_FALSE(calib::patternHintShown.load());
}

TEST_F(PatternPanelTest, EscapeRestoresTheCameraClosesTheTouchAreaWindowsAndThePanel)
{
    // The older model has the longer close, so Escape is checked against the sequence with the
    // shutter command.
    olderModel();
    linkObject.TouchPriverwindow();
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QApplication::sendEvent(panel(), &other);
    EXPECT_TRUE(events.take().empty());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape goes to the content view and not to the panel, to show that it also works when the
    // view gets the key. The key A before it must cause no command or call.
    QApplication::sendEvent(panel()->contentView(), &escape);
    // This is the log of closing type 0 on the older model with the closing of the touch-area
    // windows after it. The order counts as much as the content.
    EXPECT_EQ(events.take(), (Log{"03 E1 00 00 00", "sleep 224750 us", "03 F1 00 00 00", "sleep 25000 us", "closePreview",
                                  "PenModeType 0", "offTouchAreaWindows"}));
    EXPECT_FALSE(panel()->isVisible());
}

} // namespace
} // namespace tessivane::testing
