// The preview's outline thread and standard-image scan: the outline is drawn once the
// continuous capture runs, the live image follows the capture's stills (one image per still,
// not a free-running loop), and both threads end with the preview.
#include "setup/calibration/CameraMaskThreads.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tessivane {
namespace {

using namespace std::chrono_literals;

// Drives the preview's worker threads through global camera state and checks what reaches their
// hooks. A test sets liveViewActive and captureState, starts a thread and publishes maps; the
// hooks record what they are handed in Seen, where the test waits for the count it expects. The
// flag has to be 1 before a thread starts and 0 before join.
constexpr int kW = 64, kH = 48;

MaskInput smallMask()
{
    MaskInput in;
    in.width = kW;
    in.height = kH;
    in.newerModel = true;
    in.mountingMode = 3;
    in.cameraMask = {{{8, 6}, {32, 6}, {56, 6}, {56, 24}, {56, 42}, {32, 42}, {8, 42}, {8, 24}}};
    return in;
}

// What the hooks were handed, with a wait for a count.
struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<QImage> outlines;
    std::vector<QImage> liveImages;
    std::vector<int> rawPoints;
    bool masksShown = false;

    // The predicate runs with the mutex held, so it reads the vectors directly and must not lock
    // again. After 5 s without success the result is false, which fails the assertion instead of
    // hanging the test.
    template <class Pred>
    bool waitFor(Pred pred)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, pred);
    }
};

class CameraMaskThreadsTest : public ::testing::Test {
protected:
    CameraMaskThreadsTest() { camera::resetCameraState(); }
    // A failed ASSERT leaves a test early with its thread still running, so the flag is cleared
    // before the join. The state is reset only after the join, when no thread can still change it.
    ~CameraMaskThreadsTest() override
    {
        camera::liveViewActive = 0;
        threads.join();
        camera::resetCameraState();
    }

    CameraMaskThreads::Hooks hooks()
    {
        CameraMaskThreads::Hooks h;
        // Each hook keeps its own copy of this lambda, because the local one is gone once hooks()
        // returns.
        auto record = [this](auto fn) {
            std::lock_guard lock(seen.mutex);
            fn();
            seen.changed.notify_all();
        };
        h.showMasks = [this, record] { record([this] { seen.masksShown = true; }); };
        h.showOutline = [this, record](const QImage& i) { record([&] { seen.outlines.push_back(i); }); };
        h.showLiveImage = [this, record](const QImage& i) { record([&] { seen.liveImages.push_back(i); }); };
        h.rawPoints = [this, record](int on) { record([&] { seen.rawPoints.push_back(on); }); };
        return h;
    }

    Seen seen;
    // Declared after seen, so it is destroyed first and its hooks never outlive what they write
    // to.
    CameraMaskThreads threads{{[] { return smallMask(); }, [] { return 100u; }}, hooks()};
};

TEST_F(CameraMaskThreadsTest, TheOutlineWaitsForTheCaptureAndTheLiveImageFollowsEachStill)
{
    camera::liveViewActive = 1;
    camera::captureState = 1;
    threads.drawMyRect();
    ASSERT_TRUE(seen.waitFor([&] { return seen.masksShown; }));
    // The geometry is derived at the start.
    EXPECT_EQ(camera::maskGeometry().cameraMaskOutline[0], (calib::CameraPx{8, kH - 6}));
    // An absence cannot be waited for, so this pause gives a premature outline time to show up.
    std::this_thread::sleep_for(150ms);
    {
        std::lock_guard lock(seen.mutex);
        EXPECT_TRUE(seen.outlines.empty()) << "no outline before the continuous capture runs";
    }
    camera::captureState = 2;
    ASSERT_TRUE(seen.waitFor([&] { return !seen.outlines.empty(); }));

    // Three stills: three live images, each of the map published with it.
    for (int still = 1; still <= 3; ++still) {
        auto map = std::make_shared<camera::GreyMap>(kW * kH, 0);
        (*map)[static_cast<std::size_t>(20 * kW + 30)] = static_cast<std::uint8_t>(80 * still);
        // The map is published before the notification, so the woken thread finds the new still.
        // Waiting for each image before the next still keeps two notifications from merging into
        // one.
        camera::setLiveViewMap(map);
        camera::notifyFrame();
        ASSERT_TRUE(seen.waitFor([&] { return static_cast<int>(seen.liveImages.size()) == still; }));
    }
    // Without a new still nothing more is shown.
    std::this_thread::sleep_for(250ms);
    {
        std::lock_guard lock(seen.mutex);
        ASSERT_EQ(seen.liveImages.size(), 3u);
        // 240 is 80 x 3, so the last image came from the third map; row 20 stays row 20, without a
        // flip.
        EXPECT_EQ(qGray(seen.liveImages[2].pixel(30, 20)), 240);
        EXPECT_EQ(qGray(seen.liveImages[2].pixel(31, 20)), 0);
    }

    camera::liveViewActive = 0;
    threads.join();
    // No lock is needed after the join, since no hook can run any more.
    EXPECT_EQ(seen.rawPoints, (std::vector<int>(5, 0)));
    const auto reset = camera::liveViewMap();
    ASSERT_TRUE(reset);
    // All 64 x 48 = 3072 pixels are 0, so the last still's bright pixel is gone too.
    EXPECT_EQ(std::count(reset->begin(), reset->end(), 0), kW * kH);
}

TEST_F(CameraMaskThreadsTest, APreviewLeftBeforeTheCaptureRunsEndsTheOutlineThread)
{
    camera::liveViewActive = 1;
    camera::captureState = 0;
    threads.drawMyRect();
    ASSERT_TRUE(seen.waitFor([&] { return seen.masksShown; }));
    camera::liveViewActive = 0;
    // Returns only if the thread also watches the flag while it waits for the capture.
    threads.join();
    EXPECT_TRUE(seen.outlines.empty());
    EXPECT_EQ(seen.rawPoints.size(), 5u);
}

TEST_F(CameraMaskThreadsTest, TheOutlineIsAGreenPathThroughTheEightPoints)
{
    const auto geometry = CameraMaskGeometry::derive(smallMask(), {});
    const QImage image = CameraMaskThreads::outlineImage(geometry, kW, kH);
    ASSERT_EQ(image.size(), QSize(kW, kH));
    // The mask's top edge (row 6) and left edge (column 8), drawn 2 wide; inside and outside
    // stay transparent.
    EXPECT_EQ(image.pixelColor(32, 6).green(), 255);
    EXPECT_EQ(image.pixelColor(32, 6).red(), 0);
    EXPECT_GT(image.pixelColor(8, 24).alpha(), 0);
    EXPECT_EQ(image.pixelColor(32, 24).alpha(), 0);
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 0);
}

TEST_F(CameraMaskThreadsTest, TheStandardScanRunsWhileThePreviewIsUp)
{
    camera::setMaskGeometry(CameraMaskGeometry::derive(smallMask(), {}));
    camera::setGainViewMap(std::make_shared<camera::GreyMap>(kW * kH, 200));
    camera::liveViewActive = 1;
    threads.RunstandardImage();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // The test polls the counter because none of the hooks reports scan progress.
    while (camera::standardScanCount.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_GT(camera::standardScanCount.load(), 0);
    camera::liveViewActive = 0;
    threads.join();
}

} // namespace
} // namespace tessivane
