// The camera capture on simulated cameras and virtual time: the frame buffer and its sum, the
// continuous capture, the link's picture operation, and the faults the capture refuses.
#include "setup/calibration/CameraCapture.h"

#include "tests/setup/device/LinkTestSupport.h"

#include "platform/testing/SimulatedCaptureDevices.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace tessivane {
namespace {

using namespace std::chrono_literals;
using platform::GreyFrame;
using platform::RgbFrame;
using platform::testing::SimulatedCaptureDevices;
using platform::testing::solidFrame;
using testing::AutoClock;
using testing::LinkEnvironment;

// Sleeps move virtual time at once; a thread other than the test's also pauses a millisecond
// of real time, so that the continuous thread neither spins nor races ahead. After each sleep
// the stills that came due are delivered.
class CaptureSleeper final : public platform::Sleeper {
public:
    // Has to be constructed on the thread that runs the test, because the current thread's id is
    // kept to tell the continuous thread's sleeps from the test's own.
    CaptureSleeper(AutoClock& clock, SimulatedCaptureDevices& cameras)
        : clock_(clock), cameras_(cameras), testThread_(std::this_thread::get_id())
    {
    }
    // The clock moves first and the stills are delivered last, so a still that falls due during
    // this sleep has arrived when the caller wakes and looks for it. Delivering before the clock
    // moved would make each still one poll late.
    void sleepFor(std::chrono::microseconds d) override
    {
        clock_.sleepFor(d);
        const bool other = std::this_thread::get_id() != testThread_;
        if (other) {
            // Held only while recording, not during the real pause or the delivery, so
            // otherThreadSleeps() is not blocked by them.
            std::lock_guard lock(mutex_);
            otherSleeps_.push_back(d);
        }
        if (other)
            std::this_thread::sleep_for(1ms);
        cameras_.deliverDueStills();
    }
    // Returns a copy taken under the lock, so a test can walk through it even if the other thread
    // goes on recording.
    std::vector<std::chrono::microseconds> otherThreadSleeps() const
    {
        std::lock_guard lock(mutex_);
        return otherSleeps_;
    }

private:
    AutoClock& clock_;
    SimulatedCaptureDevices& cameras_;
    // Written only in the constructor, so sleepFor() reads it without the lock.
    std::thread::id testThread_;
    mutable std::mutex mutex_;
    std::vector<std::chrono::microseconds> otherSleeps_;
};

// Waits in real time (up to 5 s) until the condition holds.
template <class Fn>
bool eventually(Fn&& condition)
{
    // Pauses on the real clock rather than through the Sleeper service, so waiting does not
    // advance virtual time and cannot itself make a still fall due. A final check follows the last
    // pause.
    for (int i = 0; i < 5000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return condition();
}

class CameraCaptureTest : public LinkEnvironment {
protected:
    CameraCaptureTest()
    {
        // The camera state is shared by the whole process, so whatever an earlier test left there
        // has to go before this one opens a camera.
        camera::resetCameraState();
        settings.cameraNames = {"Tessivane Camera"};
        // The tiny 8 x 4 sensor keeps the sums easy to check: 32 pixels of grey 10 add up to 320.
        settings.sensorWidth = 8;
        settings.sensorHeight = 4;
        settings.hardwareVariant = 1;
        settings.newerModel = true;
    }
    ~CameraCaptureTest() override
    {
        capture.reset();   // joins the continuous thread while the backends are there
        camera::resetCameraState();
    }

    // Creates the capture on first use, so a test can prepare settings first, and a loop can call
    // capture.reset() and get a fresh one on its next call.
    CameraCapture& cap()
    {
        if (!capture)
            capture = std::make_unique<CameraCapture>([this] {
                // The provider copies the settings at each call, so tests can change them after
                // the capture exists. A change made while the continuous thread may be reading has
                // to hold this same mutex.
                std::lock_guard lock(settingsMutex);
                return settings;
            });
        return *capture;
    }
    std::string addCamera(SimulatedCaptureDevices::FrameSource source, std::string name = "Tessivane Camera 2.0")
    {
        // An empty list of sizes sets no limit here: the 8 x 4 sensor opens, whereas a camera
        // listing only 1280 x 720 does not.
        return cameras.add({.name = std::move(name), .source = std::move(source), .sizes = {}});
    }
    static SimulatedCaptureDevices::FrameSource solid(std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        // Captures the colour by value, because the source is called long after solid() has
        // returned.
        return [=](int w, int h) { return solidFrame(w, h, r, g, b); };
    }
    static bool allPixels(const GreyFrame& f, int value)
    {
        // Also true for a frame without pixels, so the size needs its own check where it matters.
        return std::all_of(f.pixels.begin(), f.pixels.end(), [&](std::uint8_t p) { return p == value; });
    }
    // The whole image as the mask of a newer model (clockwise from the top left).
    void maskWholeImage(double w, double h)
    {
        // The corners alternate with the middles of the edges. w and h lie one past the last
        // column and row, so (8, 4) covers the whole 8 x 4 image.
        settings.cameraMask = {{{0, 0}, {w / 2, 0}, {w, 0}, {w, h / 2}, {w, h}, {w / 2, h}, {0, h}, {0, h / 2}}};
    }

    SimulatedCaptureDevices cameras;
    // Refers to cameras, so it is declared after it; members are built in this order.
    CaptureSleeper sleeper{clock, cameras};
    std::mutex settingsMutex;
    CameraSettings settings;
    std::unique_ptr<CameraCapture> capture;

private:
    // The overrides are declared last and so are destroyed first, before capture. That is why the
    // destructor's body has to reset capture itself: otherwise the continuous thread could still
    // run after the simulated services were withdrawn.
    platform::Services::Override<platform::CaptureDevices> useCameras_{cameras};
    platform::Services::Override<platform::Sleeper> useSleeper_{sleeper};
};

// ---- Single stills ---------------------------------------------------------------------------

TEST_F(CameraCaptureTest, ASingleStillIsTheIntegerMeanGreyOfEachPixelAndItsSum)
{
    struct Case {
        std::uint8_t r, g, b;
        int grey;
    };
    // The mean is cut off, not rounded: 10 + 20 + 31 = 61 gives 20, 0 + 0 + 2 gives 0 and 1 + 1 +
    // 2 = 4 gives 1. The last case shows that adding three bytes of 255 does not wrap at 8 bits.
    const Case cases[] = {{10, 20, 31, 20}, {0, 0, 2, 0}, {1, 1, 2, 1}, {255, 255, 255, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.grey));
        camera::resetCameraState();
        const auto id = addCamera(solid(c.r, c.g, c.b));
        ASSERT_TRUE(cap().applicationDidFinishLaunching(0));
        EXPECT_EQ(camera::cameraOpen.load(), 1);
        EXPECT_EQ(cap().starttakePicture(), 1);
        const auto frame = cap().GetimageBuffer();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->width, 8);
        EXPECT_EQ(frame->height, 4);
        EXPECT_TRUE(allPixels(*frame, c.grey));
        // The sum covers all 8 x 4 = 32 pixels, so the first case gives 640 and the white one
        // 8160.
        EXPECT_EQ(cap().sumImagedata(), static_cast<std::uint32_t>(32 * c.grey));
        cap().closePreview();
        EXPECT_EQ(cameras.closes(id), 1);
        // Each pass adds its own camera under the same name, so the old one has to go or the next
        // pass could find it instead.
        cameras.remove(id);
    }
}

TEST_F(CameraCaptureTest, TheStillsJpegIsWrittenUnchangedIntoTheMessageFolder)
{
    addCamera(solid(40, 80, 120));
    ASSERT_TRUE(cap().applicationDidFinishLaunching(0));
    ASSERT_EQ(cap().starttakePicture(), 1);
    // The file is named .tiff, but its content is the JPEG as the camera delivered it.
    const std::string path = bundle.writableDataPath() + "/message/345.tiff";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const std::vector<std::uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Compares with a second encoding of the same picture, which relies on the encoder giving
    // equal bytes for equal pixels.
    EXPECT_EQ(written, platform::encodeJpeg(solidFrame(8, 4, 40, 80, 120)));
}

TEST_F(CameraCaptureTest, TwoStillsWithoutAReopenAddUpAndTheSumIsAnsweredInItsLow32Bits)
{
    addCamera(solid(90, 90, 90));
    ASSERT_TRUE(cap().applicationDidFinishLaunching(0));
    // Set after the open, because an open clears the sum. Two stills add 5760, which carries past
    // 32 bits: the stored total is 0x100001580 and the answer is its low part, 0x1580 = 5504.
    camera::sumImagedata_ = 0xFFFFFF00u;   // as after many stills
    ASSERT_EQ(cap().starttakePicture(), 1);
    ASSERT_EQ(cap().starttakePicture(), 1);
    const std::uint64_t total = std::uint64_t{0xFFFFFF00u} + 2u * 32u * 90u;
    EXPECT_EQ(camera::sumImagedata_.load(), total);
    EXPECT_EQ(cap().sumImagedata(), static_cast<std::uint32_t>(total & 0xFFFFFFFFu));
    EXPECT_EQ(cap().takeGood(), 1);
    // An open starts the sum afresh.
    ASSERT_TRUE(cap().applicationDidFinishLaunching(0));
    EXPECT_EQ(cap().sumImagedata(), 0u);
}

TEST_F(CameraCaptureTest, AFrameHandedOutIsTheReadersOwnAndLaterStillsLeaveItAlone)
{
    const auto id = addCamera(solid(50, 50, 50));
    ASSERT_TRUE(cap().applicationDidFinishLaunching(0));
    ASSERT_EQ(cap().starttakePicture(), 1);
    // Holding this pointer across the next still shows that a new still does not write into a
    // frame already handed out: it keeps 50 while the buffer moves on to 90. The buffer can also
    // still be read after closePreview().
    const auto held = cap().GetimageBuffer();
    cameras.setFrameSource(id, solid(90, 90, 90));
    ASSERT_EQ(cap().starttakePicture(), 1);
    cap().closePreview();
    ASSERT_TRUE(held);
    EXPECT_TRUE(allPixels(*held, 50));
    EXPECT_TRUE(allPixels(*cap().GetimageBuffer(), 90));
}

TEST_F(CameraCaptureTest, ASingleStillIsAwaitedInTenMillisecondStepsForAtMost300Ms)
{
    const auto id = addCamera(solid(20, 20, 20));
    ASSERT_TRUE(cap().applicationDidFinishLaunching(0));
    struct Case {
        std::chrono::microseconds delay;
        int taken;
        int polls;
    };
    // A still due after 55 ms is missed at the fifth poll (50 ms) and seen at the sixth (60 ms).
    // One due after 400 ms outlasts all 30 polls, 300 ms in total, and the call answers 0.
    const Case cases[] = {{55ms, 1, 6}, {400ms, 0, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay.count());
        cameras.setStillDelay(id, c.delay);
        clock.clear();
        EXPECT_EQ(cap().starttakePicture(), c.taken);
        EXPECT_EQ(clock.count(10ms), c.polls);
        // Equal to the count of 10 ms sleeps, so the call slept for no other length of time.
        EXPECT_EQ(clock.sleeps().size(), static_cast<std::size_t>(c.polls));
    }
    // The late still lands after all and is decoded then.
    clock.sleepFor(200ms);
    // The clock was moved directly, not through the sleeper, so the delivery has to be made by
    // hand. 300 ms of polling plus 200 ms is past the 400 ms delay.
    EXPECT_EQ(cameras.deliverDueStills(), 1);
    EXPECT_EQ(cap().takeGood(), 1);
}

TEST_F(CameraCaptureTest, ACameraTakenAwayGivesNoStillsAndDoesNotOpenAgain)
{
    const auto id = addCamera(solid(20, 20, 20));
    ASSERT_TRUE(cap().applicationDidFinishLaunching(0));
    cameras.remove(id);
    EXPECT_TRUE(log.contains("was removed"));
    // Removing the device does not call closePreview(), so the capture has to cope with a still
    // requested from a camera that has gone.
    EXPECT_EQ(cap().starttakePicture(), 0);
    cap().closePreview();
    EXPECT_EQ(camera::cameraOpen.load(), 0);
    // With the device gone no configured name matches any more, so the open is refused and
    // ZANCameraName() finds nothing.
    EXPECT_FALSE(cap().applicationDidFinishLaunching(0));
    EXPECT_FALSE(cap().ZANCameraName());
}

// ---- Faults --------------------------------------------------------------------------------

TEST_F(CameraCaptureTest, AFailedWriteOfTheDebugFileStillGivesTheFrame)
{
    // A plain file takes the folder's name, so the still cannot be written below it. The frame has
    // to come from the delivered picture, not from the saved file.
    bundle.addWritableFile("message", "a file where the folder should be");
    addCamera(solid(30, 30, 30));
    ASSERT_TRUE(cap().applicationDidFinishLaunching(0));
    EXPECT_EQ(cap().starttakePicture(), 1);
    EXPECT_EQ(cap().takeGood(), 1);
    ASSERT_TRUE(cap().GetimageBuffer());
    EXPECT_TRUE(allPixels(*cap().GetimageBuffer(), 30));
    EXPECT_TRUE(log.contains("cannot write the still"));
}

TEST_F(CameraCaptureTest, AStillOfAnotherSizeThanTheSensorsIsRefused)
{
    // The source ignores the requested width and gives 16 x 4 for an 8 x 4 sensor. Such a still
    // must not reach the frame buffer or the sum.
    addCamera([](int w, int h) { return solidFrame(w * 2, h, 60, 60, 60); });
    ASSERT_TRUE(cap().applicationDidFinishLaunching(0));
    EXPECT_EQ(cap().starttakePicture(), 0);
    EXPECT_EQ(cap().starttakePicture(), 0);
    EXPECT_FALSE(camera::imageBuffer());
    EXPECT_EQ(cap().sumImagedata(), 0u);
    const auto lines = log.lines();
    // Two stills were refused but only one line is logged, so a camera that keeps sending the
    // wrong size does not flood the log.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& l) { return l.text.find("refused a still of 16x4") != std::string::npos; }),
              1);
}

TEST_F(CameraCaptureTest, ACameraThatCannotBeSetToTheSensorSizeDoesNotOpen)
{
    // The only size on offer differs from the 8 x 4 sensor. The source can stay empty because no
    // still may be requested from a camera that did not open, which the last check confirms.
    const auto id = cameras.add({.name = "Tessivane Camera", .source = {}, .sizes = {{1280, 720}}});
    EXPECT_FALSE(cap().applicationDidFinishLaunching(0));
    EXPECT_EQ(camera::cameraOpen.load(), 0);
    EXPECT_FALSE(cameras.isOpen(id));
    EXPECT_EQ(cap().starttakePicture(), 0);
    EXPECT_EQ(cameras.stillRequests(id), 0);
}

TEST_F(CameraCaptureTest, ClosingWhenTheCameraIsNotOpenDoesNothing)
{
    const auto id = addCamera(solid(1, 1, 1));
    int hidden = 0;
    CameraCapture::Hooks hooks;
    hooks.previewClosed = [&](bool) { ++hidden; };
    cap().setHooks(hooks);
    // A marker value: closing an open camera would change the state and call the hook, so an
    // untouched 2 and a count of 0 show that closePreview() returned early.
    camera::captureState = 2;
    cap().closePreview();
    EXPECT_EQ(camera::captureState.load(), 2);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(cameras.closes(id), 0);
}

TEST_F(CameraCaptureTest, TheGainCellOfAPixelBeyondTheTableIsZero)
{
    settings.gainTable.resize(8192);
    // Each cell holds its own index, so the answer tells which cell was read.
    for (std::size_t i = 0; i < settings.gainTable.size(); ++i)
        settings.gainTable[i] = static_cast<std::uint32_t>(i);
    struct Case {
        bool newer;
        int row, column;
        std::uint32_t gain;
    };
    // The table has 128 cells to a row. On the newer model a cell spans 8 x 8 pixels, so row 9,
    // column 17 is cell 1 x 128 + 2, and row 511, column 1023 is the last, 63 x 128 + 127 = 8191.
    // Column 1024 would run on into the next row of cells and has to give 0 instead. On the older
    // model a cell is 10 columns wide: 1279 / 10 = 127.
    const Case cases[] = {
        {true, 0, 0, 0},           {true, 9, 17, 128 + 2},  {false, 9, 25, 128 + 2},
        {true, 511, 1023, 8191},   {true, 512, 0, 0},       {true, 0, 1024, 0},   // 1280-wide rows
        {false, 0, 1279, 127},     {false, 719, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.newer << " " << c.row << "," << c.column);
        settings.newerModel = c.newer;
        EXPECT_EQ(CameraCapture::gainAt(settings, c.row, c.column), c.gain);
    }
}

TEST_F(CameraCaptureTest, TheLiveViewMapsAreGainWeightedInsideTheMask)
{
    // Smaller than the 8 x 4 sensor, so columns 6 and 7 and the last row lie outside.
    maskWholeImage(6, 3);
    settings.gainTable.assign(8192, 64);   // v x 64 / 32 = 2v
    addCamera(solid(100, 100, 100));
    ASSERT_TRUE(cap().applicationDidFinishLaunching(0));
    // Set after the open and before the still, since it is this still that has to fill the maps.
    camera::liveViewActive = 1;
    ASSERT_EQ(cap().starttakePicture(), 1);
    auto live = camera::liveViewMap();
    auto gain = camera::gainViewMap();
    ASSERT_TRUE(live && gain);
    EXPECT_EQ((*gain)[0], 200);
    EXPECT_EQ((*live)[0], 200);
    EXPECT_EQ((*gain)[7], 0);   // column 7 is outside the mask
    // The offset goes into the live map only; the gain map keeps the plain weighted 200.
    camera::gainOffsetOn = 1;
    ASSERT_EQ(cap().starttakePicture(), 1);
    EXPECT_EQ((*camera::liveViewMap())[0], 255);   // 200 + 64, limited
    EXPECT_EQ((*camera::gainViewMap())[0], 200);
}

TEST_F(CameraCaptureTest, TheMaskInsideTestsOfTheNewerAndOlderModels)
{
    struct Case {
        bool newer;
        int x, y;
        bool inside;
    };
    const Case cases[] = {
        {true, 15, 12, true},  {true, 25, 18, true}, {true, 10, 10, true}, {true, 5, 12, false},
        {true, 35, 12, false}, {true, 15, 25, false},
        // The older quadrilateral takes 5 more pixels on the left, none on the right and
        // not the top row.
        {false, 6, 15, true},  {false, 4, 15, false}, {false, 29, 15, true}, {false, 30, 15, false},
        {false, 15, 10, false}, {false, 15, 11, true},
    };
    // Filled with 7, so that a pixel inside the mask (7) cannot be confused with one outside (0).
    GreyFrame frame(40, 30);
    std::fill(frame.pixels.begin(), frame.pixels.end(), 7);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.newer << " " << c.x << "," << c.y);
        settings.newerModel = c.newer;
        if (c.newer)
            settings.cameraMask = {{{10, 10}, {20, 10}, {30, 10}, {30, 15}, {30, 20}, {20, 20}, {10, 20}, {10, 15}}};
        else
            settings.cameraMask = {{{10, 10}, {30, 10}, {30, 20}, {10, 20}, {}, {}, {}, {}}};
        EXPECT_EQ(CameraCapture::maskValue(frame, settings, c.x, c.y, 40), c.inside ? 7 : 0);
    }
}

// ---- Camera names ----------------------------------------------------------------------------

TEST_F(CameraCaptureTest, CameraNameEntriesAreTriedInOrderAndEmptyOnesAreSkipped)
{
    // These cameras need no frame source, as the test only looks up names and opens nothing.
    const auto first = addCamera(nullptr, "Cam B one");
    const auto second = addCamera(nullptr, "Cam A two");
    struct Case {
        std::vector<std::string> names;
        std::string expected;
    };
    // The order of the entries outranks the order of the devices. An entry may be shorter than the
    // device's name but not longer, and an empty one is skipped because it would otherwise match
    // whichever camera came first.
    const Case cases[] = {
        {{"Cam A", "Cam B"}, second},   // the first entry matches only the second device
        {{"Cam B", "Cam A"}, first},
        {{"", "Cam B"}, first},
        {{""}, ""},
        {{"Cam A two and more"}, ""},
        {{"Webcam"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.front());
        settings.cameraNames = c.names;
        const auto found = cap().ZANCameraName();
        // No match is compared as an empty string, which no added camera is expected to have as
        // its id.
        EXPECT_EQ(found ? found->id : std::string(), c.expected);
    }
}

TEST_F(CameraCaptureTest, TheTargetChoosesTheViewAndGravity)
{
    using V = PreviewView;
    using G = PreviewGravity;
    EXPECT_EQ(CameraCapture::previewChoice(0, 1), (PreviewChoice{V::CustomView, G::ResizeAspectFill}));
    EXPECT_EQ(CameraCapture::previewChoice(1, 1), (PreviewChoice{V::preview1View, G::Resize}));
    EXPECT_EQ(CameraCapture::previewChoice(2, 1), (PreviewChoice{V::preview2View, G::Resize}));
    // The same target 2 gives preview2View when the second argument is 1 but CustomView when it is
    // 5, so both arguments decide.
    EXPECT_EQ(CameraCapture::previewChoice(2, 5), (PreviewChoice{V::CustomView, G::ResizeAspectFill}));
    EXPECT_EQ(CameraCapture::previewChoice(7, 3), (PreviewChoice{V::preview2View, G::Aspect}));
}

// ---- Continuous capture ---------------------------------------------------------------------

// The kit camera of these variants sends its picture as two stacked half-frames, which come
// out whole and in order; a plain frame comes out band by band from its two halves.
TEST_F(CameraCaptureTest, VariantsThreeAndFiveDeinterleaveTheirTwoHalfFrames)
{
    settings.hardwareVariant = 3;
    settings.sensorWidth = 640;
    settings.sensorHeight = 480;
    // Column 0 holds the picture row's low byte, column 1 its high byte.
    const SimulatedCaptureDevices::FrameSource rowCoded = [](int w, int h) {
        RgbFrame f = solidFrame(w, h, 0, 0, 0);
        for (int row = 0; row < h; ++row)
            for (int k = 0; k < 3; ++k) {
                // A byte cannot hold rows up to 479, so the number is split: row 300 is stored as
                // 44 in column 0 and 1 in column 1. All three channels are equal, so taking their
                // mean grey leaves the value unchanged.
                f.pixels[static_cast<std::size_t>(row * w) * 3 + k] = static_cast<std::uint8_t>(row & 0xff);
                f.pixels[static_cast<std::size_t>(row * w + 1) * 3 + k] = static_cast<std::uint8_t>(row >> 8);
            }
        return f;
    };
    for (const bool stacked : {true, false}) {
        SCOPED_TRACE(stacked ? "two stacked half-frames" : "a plain frame");
        // The same capture serves both passes without a full state reset, so the done flag and the
        // sum are cleared by hand; a leftover 1 would end the wait below too early.
        camera::stillDone = 0;
        camera::sumImagedata_ = 0;
        const auto id = cameras.add(
            {.name = "Tessivane Camera 2.0", .source = rowCoded, .sizes = {}, .stackedHalfFrames = stacked});
        // Atomic because the hook can run on the continuous thread while the test polls the count.
        std::atomic<int> shown{0};
        CameraCapture::Hooks hooks;
        hooks.frameShown = [&](std::shared_ptr<const GreyFrame>) { ++shown; };
        cap().setHooks(hooks);
        // Target 2 on this variant captures continuously although previewWindowMode was not set.
        ASSERT_TRUE(cap().applicationDidFinishLaunching(2));
        ASSERT_TRUE(eventually([&] { return camera::stillDone.load() == 1 && shown.load() > 0; }));
        const auto frame = cap().GetimageBuffer();
        cap().closePreview();
        // The hook refers to shown, which ends with this pass, so the thread has to stop and the
        // hooks have to be cleared before the scope is left.
        ASSERT_TRUE(eventually([&] { return !cap().continuousRunning(); }));
        cap().setHooks({});
        cameras.remove(id);
        ASSERT_TRUE(frame);
        ASSERT_EQ(frame->width, 640);
        ASSERT_EQ(frame->height, 480);
        // Puts the two bytes together again: 44 + 256 x 1 = 300.
        auto pictureRow = [&](int row) { return frame->at(0, row) + 256 * frame->at(1, row); };
        if (stacked) {
            int outOfOrder = 0;
            for (int row = 0; row < 480; ++row)
                outOfOrder += pictureRow(row) != row;
            EXPECT_EQ(outOfOrder, 0);
        } else {
            // Bands of four rows come in turn from the upper and the lower half, which begins at
            // row 240. Destination 12 is row 0 of the second lower band, so it comes from 240 + 4
            // = 244; destination 472 opens upper band 59, so it comes from 59 x 4 = 236.
            const std::pair<int, int> rows[] = {{0, 0},   {3, 3},   {4, 240},   {7, 243},   {8, 4},
                                                {11, 7},  {12, 244}, {472, 236}, {476, 476}, {479, 479}};
            for (const auto& [destination, source] : rows) {
                EXPECT_EQ(pictureRow(destination), source) << "row " << destination;
                EXPECT_EQ(CameraCapture::interleavedSourceRow(destination, 480), source);
            }
        }
        EXPECT_GT(camera::sumImagedata_.load(), 0u);   // these stills are summed
        EXPECT_GE(cameras.stillRequests(id), 1);
    }
}

TEST_F(CameraCaptureTest, TheContinuousCaptureTakesOneStillEvery494Point4Ms)
{
    // Makes the open below start the continuous capture, which shows as captureState 2.
    camera::previewWindowMode = 1;
    maskWholeImage(8, 4);
    const auto id = addCamera(solid(70, 70, 70));
    ASSERT_TRUE(cap().applicationDidFinishLaunching(0));
    EXPECT_EQ(camera::captureState.load(), 2);
    ASSERT_TRUE(eventually([&] { return cameras.stillRequests(id) >= 4; }));
    camera::previewWindowMode = 0;
    cap().closePreview();
    ASSERT_TRUE(eventually([&] { return !cap().continuousRunning(); }));
    // Read only after the thread has ended, so that the recorded sleeps and the camera's count of
    // requests no longer change and can be compared exactly.
    const auto sleeps = sleeper.otherThreadSleeps();
    ASSERT_GE(sleeps.size(), 4u);
    EXPECT_TRUE(std::all_of(sleeps.begin(), sleeps.end(), [](auto d) { return d == 494400us; }));
    EXPECT_EQ(static_cast<std::size_t>(cameras.stillRequests(id)), sleeps.size());   // one still a pass
    EXPECT_EQ(cameras.opens(id), 1);   // every still came: no reopen
    // Other variants convert the mask's box without summing.
    EXPECT_TRUE(allPixels(*cap().GetimageBuffer(), 70));
    EXPECT_EQ(cap().sumImagedata(), 0u);
}

TEST_F(CameraCaptureTest, AMissedContinuousStillOpensTheCameraAgainAlsoAfterGoodOnes)
{
    camera::previewWindowMode = 1;
    maskWholeImage(8, 4);
    const auto id = addCamera(solid(70, 70, 70));
    ASSERT_TRUE(cap().applicationDidFinishLaunching(0));
    ASSERT_TRUE(eventually([&] { return camera::stillDone.load() == 1; }));
    EXPECT_EQ(cameras.opens(id), 1);
    // Failures begin only after a good still, so the test covers a camera that stops delivering,
    // not just one that never started. The later call with 0 lets stills through again.
    cameras.failStills(id);
    ASSERT_TRUE(eventually([&] { return cameras.opens(id) >= 2; }));
    cameras.failStills(id, 0);
    ASSERT_TRUE(eventually([&] { return camera::stillDone.load() == 1; }));
    camera::previewWindowMode = 0;
    cap().closePreview();
    EXPECT_TRUE(allPixels(*cap().GetimageBuffer(), 70));
}

TEST_F(CameraCaptureTest, AClosedCameraIsNotOpenedAgainByTheContinuousThreadsLastPass)
{
    camera::previewWindowMode = 1;
    const auto id = addCamera(solid(70, 70, 70));
    cameras.failStills(id);
    ASSERT_TRUE(cap().applicationDidFinishLaunching(0));
    // Two opens show that the thread is in its cycle of missed still and reopen, so the close
    // below comes while it is still trying.
    ASSERT_TRUE(eventually([&] { return cameras.opens(id) >= 2; }));
    // previewWindowMode stays 1 here, so closing alone has to end the thread.
    cap().closePreview();
    ASSERT_TRUE(eventually([&] { return !cap().continuousRunning(); }));
    // Checked after the thread has ended; earlier, a last pass could still have reopened the
    // camera unnoticed.
    EXPECT_FALSE(cameras.isOpen(id));
    EXPECT_EQ(camera::cameraOpen.load(), 0);
}

// The analysis buffer holds only the mask's box; the picture the views show is the whole frame.
TEST_F(CameraCaptureTest, TheContinuousCaptureConvertsOnlyTheMasksBoxClampedToTheImageAndShowsTheWholeFrame)
{
    struct Case {
        const char* name;
        std::array<calib::CameraPx, 8> mask;
        bool fourCorners;
        int left, top, right, bottom;   // the box converted (70), the rest stays 0
    };
    // Right and bottom are exclusive. In the last case the corners span columns 1 to 6 and rows 1
    // to 2, 12 pixels; counting the four zero points as well would pull the box's left and top to
    // 0.
    const Case cases[] = {
        // Device data far outside the image: the box is the whole image.
        {"outside", {{{-50, -40}, {4, -40}, {900, -40}, {900, 2}, {900, 700}, {4, 700}, {-50, 700}, {-50, 2}}}, false,
         0, 0, 8, 4},
        // Top not above bottom: nothing is converted.
        {"empty", {{{0, 3}, {4, 3}, {8, 3}, {8, 3}, {8, 3}, {4, 3}, {0, 3}, {0, 3}}}, false, 0, 0, 0, 0},
        // Four corners with points 5 to 8 zero, as a four-corner model saves them: the box
        // of the corners.
        {"four corners", {{{1, 1}, {6, 1}, {7, 3}, {2, 3}, {}, {}, {}, {}}}, true, 1, 1, 7, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture goes first, because that joins its thread; a thread still running could
        // write into the state just reset. It also means that the settings below can be changed
        // without the lock.
        capture.reset();
        camera::resetCameraState();
        camera::previewWindowMode = 1;
        settings.cameraMask = c.mask;
        settings.fourCornerMask = c.fourCorners;
        const auto id = addCamera(solid(70, 70, 70));
        // What a view is shown: the whole picture, whatever the box.
        std::mutex shownMutex;
        QImage shown;
        // With a direct connection the lambda runs at once on the emitting thread, hence the
        // mutex. An automatic connection from another thread would be queued and need an event
        // loop, which this test does not run.
        QObject::connect(&cap().frameFeed(), &CameraFrameFeed::frameReady, &cap().frameFeed(),
                         [&](const QImage& image) {
                             std::lock_guard lock(shownMutex);
                             shown = image;
                         }, Qt::DirectConnection);
        ASSERT_TRUE(cap().applicationDidFinishLaunching(0));
        ASSERT_TRUE(eventually([&] { return camera::stillDone.load() == 1; }));
        camera::previewWindowMode = 0;
        cap().closePreview();
        const auto frame = cap().GetimageBuffer();
        ASSERT_TRUE(frame);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) {
                // Pixels outside the box keep the buffer's 0, whereas the picture shown further
                // down has to be 70 everywhere.
                const bool inBox = x >= c.left && x < c.right && y >= c.top && y < c.bottom;
                EXPECT_EQ(frame->at(x, y), inBox ? 70 : 0) << x << "," << y;
            }
        {
            std::lock_guard lock(shownMutex);
            ASSERT_EQ(shown.size(), QSize(8, 4));
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 8; ++x)
                    EXPECT_EQ(qGray(shown.pixel(x, y)), 70) << "shown " << x << "," << y;
        }
        cameras.remove(id);
    }
}

// The preview's live map shows the camera's picture inside the mask on every model: white
// where a pixel reaches the quantizer threshold, black elsewhere.
TEST_F(CameraCaptureTest, TheLiveMapOfContinuousStillsShowsThePictureOnEveryModel)
{
    struct Case {
        const char* name;
        bool newer;
        int variant;
        bool fourCorners;
    };
    const Case cases[] = {
        {"newer, eight points", true, 1, false},
        {"older, four corners", false, 1, true},
        {"variant 3, four corners", true, 3, true},
    };
    settings.sensorWidth = 16;
    // Columns 8 to 13 inside the mask; the picture is bright on its left half and dark on its
    // right.
    const std::array<calib::CameraPx, 8> corners{{{8, 0}, {14, 0}, {14, 4}, {8, 4}, {}, {}, {}, {}}};
    // The same rectangle as the four corners, with the edge middles added, so every model is
    // tested on columns 8 to 13.
    const std::array<calib::CameraPx, 8> eight{{{8, 0}, {11, 0}, {14, 0}, {14, 2}, {14, 4}, {11, 4}, {8, 4}, {8, 2}}};
    auto picture = [](int w, int h) {
        RgbFrame f = solidFrame(w, h, 20, 20, 20);
        // Columns 0 to 10 are bright at 200 and the rest dark at 20, on either side of the
        // threshold of 100. The change falls inside the mask, so both values occur there.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < 11; ++x)
                for (int k = 0; k < 3; ++k)
                    f.pixels[static_cast<std::size_t>(y * w + x) * 3 + static_cast<std::size_t>(k)] = 200;
        return f;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.reset();
        camera::resetCameraState();
        camera::previewWindowMode = 1;
        {
            std::lock_guard lock(settingsMutex);
            settings.newerModel = c.newer;
            settings.hardwareVariant = c.variant;
            settings.fourCornerMask = c.fourCorners;
            settings.cameraMask = c.fourCorners ? corners : eight;
            settings.quantizerThreshold = 100;
        }
        const auto id = addCamera(picture);
        ASSERT_TRUE(cap().applicationDidFinishLaunching(0));
        ASSERT_TRUE(eventually([&] {
            const auto map = camera::liveViewMap();
            // Row 2, column 9 is bright and inside the mask, so it turns 255 once a still has been
            // mapped. Before that the map may be null, and the size check (16 x 4 = 64) guards the
            // index.
            return map && map->size() == 64 && (*map)[2 * 16 + 9] == 255;
        }));
        const auto map = camera::liveViewMap();
        camera::previewWindowMode = 0;
        cap().closePreview();
        // Column 12 is inside the mask but below the threshold, while column 2 is bright but
        // outside the mask. Both have to be black, each for its own reason.
        EXPECT_EQ((*map)[2 * 16 + 12], 0) << "dark inside the mask";
        EXPECT_EQ((*map)[2 * 16 + 2], 0) << "bright outside the mask";
        cameras.remove(id);
    }
}

// ---- The link's picture operation ----------------------------------------------------------

// The controller's part of the link's calls.
class CaptureController final : public QuillrayVQ3CallbackProtocol {
public:
    explicit CaptureController(CameraCapture& c) : capture(c) {}
    void startapplicationDidFinishLaunching() override { capture.startapplicationDidFinishLaunching(); }
    signed char starttakePicture() override { return capture.starttakePicture(); }
    signed char takeGood() override { return capture.takeGood(); }
    std::uint32_t sumImagedata() override { return capture.sumImagedata(); }
    std::shared_ptr<const GreyFrame> GetimageBuffer() override { return capture.GetimageBuffer(); }
    void closePreview() override { capture.closePreview(); }
    // Only a reference, so the CameraCapture has to outlive this controller.
    CameraCapture& capture;
};

TEST_F(CameraCaptureTest, ThePictureOperationTakesPicturesUntilTheSumIsNotZero)
{
    struct Case {
        const char* name;
        signed char retry;
        int autoFormMode;
        std::uint8_t level;
        bool failStills;
        int stills;
        int opens;
        std::uint32_t sum;
    };
    // A lit still sums to 32 x 10 = 320. A good dark still is accepted at once if retry is 0 or
    // autoFormMode is 0; with retry 1 and mode 100 a sum of 0 leads to more stills. Missing stills
    // are repeated even with retry 0. Both kinds of repetition stop after four stills and one
    // reopen, with the answer 0.
    const Case cases[] = {
        {"retry 0, a good still", 0, 100, 10, false, 1, 1, 320},
        {"retry 0, a good dark still", 0, 100, 0, false, 1, 1, 0},
        {"no automatic form", 1, 0, 0, false, 1, 1, 0},
        {"retry 1, a lit still", 1, 100, 10, false, 1, 1, 320},
        {"retry 1, dark stills", 1, 100, 0, false, 4, 2, 0},
        {"retry 0, failing stills", 0, 100, 10, true, 4, 2, 0},
    };
    link::device.linkLogLevel = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        capture.reset();
        camera::resetCameraState();
        // Cleared for each case, so that the check for the countImage line cannot find one from an
        // earlier case.
        log.clear();
        link::device.autoFormMode = c.autoFormMode;
        const auto id = addCamera(solid(c.level, c.level, c.level));
        if (c.failStills)
            cameras.failStills(id);
        EventGeneratorVQ3 linkObject;
        linkObject.setInfoMessage(std::make_shared<CaptureController>(cap()));
        EXPECT_EQ(linkObject.TostarttakePicture(c.retry), c.sum);
        EXPECT_EQ(cameras.stillRequests(id), c.stills);
        EXPECT_EQ(cameras.opens(id), c.opens);
        EXPECT_EQ(cameras.closes(id), c.opens);   // closed at the end (and before the reopen)
        EXPECT_FALSE(cameras.isOpen(id));
        // Tested in both directions: the line has to appear when the camera was reopened and be
        // absent when it was not.
        EXPECT_EQ(log.contains(" countImage :3"), c.opens == 2);
        // Drops the controller while the CameraCapture it refers to still exists; the next pass
        // destroys that capture first.
        linkObject.setInfoMessage(nullptr);
        cameras.remove(id);
    }
}

TEST_F(CameraCaptureTest, ThePictureOperationWaitsAsItAlwaysHas)
{
    link::device.autoFormMode = 100;
    addCamera(solid(10, 10, 10));
    EventGeneratorVQ3 linkObject;
    linkObject.setInfoMessage(std::make_shared<CaptureController>(cap()));
    // Leaves only the operation's own sleeps in the record, so the whole list can be compared,
    // including its order and length.
    clock.clear();
    EXPECT_EQ(linkObject.TostarttakePicture(0), 320u);
    // Open, wait 247.2 ms; a still (answered at once: no poll); 247.2 ms; close.
    EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::microseconds>{247200us, 247200us}));
    linkObject.setInfoMessage(nullptr);
}

} // namespace
} // namespace tessivane
