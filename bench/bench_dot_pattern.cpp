// The dot analysis of the automatic calibration on one 1280 x 720 camera frame: the outline of
// the white frame, then the dot mask and the slot assignment of the dot frame, as the newer
// and the older models run them (goal: 5 ms for the three together). Beside them, on the same
// dot frame, OpenCV's blob detector and its symmetric circle-grid search, each asked for the
// nine dots' centres.
#include "setup/calibration/DotPattern.h"
#include "setup/calibration/PatternAnalysis.h"

#include "platform/camera/CameraFrames.h"

#include <benchmark/benchmark.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

#include <malloc.h>

#include <cstdlib>
#include <vector>

namespace {

// Frame-sized buffers come from the heap, as in the long-running program once glibc has raised
// its mapping threshold, and not as fresh pages at each allocation: on a virtual machine the
// page faults of a fresh mapping cost OpenCV's contour search a hundred milliseconds a frame.
const bool heapForFrames = [] {
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    return true;
}();

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Ambient 10; the projection a keystone widest at its top (a ceiling mount), lit to 210; the
// nine dots of radius 10 at about 25 percent insets.
struct Frames {
    Frames() : dark(kWidth, kHeight), bright(kWidth, kHeight), dots(kWidth, kHeight)
    {
        std::fill(dark.pixels.begin(), dark.pixels.end(), 10);
        std::fill(bright.pixels.begin(), bright.pixels.end(), 10);
        std::fill(dots.pixels.begin(), dots.pixels.end(), 10);
        const int top = 160, bottom = 600;
        for (int y = top; y <= bottom; ++y) {
            const double t = static_cast<double>(y - top) / (bottom - top);
            const double left = 150 + 30 * t, right = 1129 - 29 * t;
            for (int x = 0; x < kWidth; ++x)
                if (x >= left && x <= right)
                    bright.pixels[index(x, y)] = 210;
        }
        const int xs[] = {330, 640, 950}, ys[] = {240, 380, 520};
        for (int cy : ys)
            for (int cx : xs)
                for (int y = cy - 10; y <= cy + 10; ++y)
                    for (int x = cx - 10; x <= cx + 10; ++x)
                        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= 100)
                            dots.pixels[index(x, y)] = 210;
    }
    static std::size_t index(int x, int y) { return static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x); }
    static tessivane::calib::FrameView view(const platform::GreyFrame& f) { return {f.width, f.height, f.pixels.data()}; }
    platform::GreyFrame dark, bright, dots;
};

tessivane::calib::OutlineParameters outlineParameters()
{
    tessivane::calib::OutlineParameters p;
    p.stT0 = 100;
    p.st1T0 = 360;
    p.Trunm1T0 = 2;
    p.st2T0 = 360;
    p.st3T0 = 1;
    p.nteT0 = 0.5;
    p.sd1T0 = 0.5;
    p.mountingMode = 3;
    return p;
}

void analyse(benchmark::State& state, bool newer)
{
    using namespace tessivane::calib;
    const Frames f;
    int found = 0;
    for (auto _ : state) {
        const OutlineResult outline = findPatternOutline(Frames::view(f.dark), Frames::view(f.bright), outlineParameters());
        const DotMaskParameters p = newer ? newerDotMask(240, 0.5, 3) : olderDotMask(1280, false, 3);
        const GreyBytes mask = dotMask(Frames::view(f.dots), Frames::view(f.dark), outline.regionMap, outline.outline, p);
        const SlotRules rules = newer ? newerSlotRules(kWidth, 60, 2, 4) : olderSlotRules(kWidth);
        const DotSlots slots = assignSlots(mask, kWidth, kHeight, truncatedOrZero(outline.outline[1].y),
                                           truncatedOrZero(outline.outline[7].y), rules);
        found = slots.completeCount();
        benchmark::DoNotOptimize(found);
    }
    if (found != 9)
        state.SkipWithError("the frame's nine dots were not all found");
    state.counters["dots"] = found;
}

void BM_NewerDotAnalysis(benchmark::State& state) { analyse(state, true); }
void BM_OlderDotAnalysis(benchmark::State& state) { analyse(state, false); }

// OpenCV's detector of bright blobs, with its default threshold series and the area and
// shape filters set for the dots (about 317 pixels each).
cv::Ptr<cv::SimpleBlobDetector> brightDotDetector()
{
    // One thread, as the dot analysis has: OpenCV's pool of workers measures the machine's
    // load rather than the detector on a shared machine.
    cv::setNumThreads(1);
    cv::SimpleBlobDetector::Params p;
    p.filterByColor = true;
    p.blobColor = 255;
    p.filterByArea = true;
    p.minArea = 100;
    p.maxArea = 2000;
    p.filterByCircularity = true;
    p.minCircularity = 0.7f;
    p.filterByInertia = false;
    p.filterByConvexity = false;
    return cv::SimpleBlobDetector::create(p);
}

cv::Mat matOf(const platform::GreyFrame& f)
{
    return cv::Mat(f.height, f.width, CV_8UC1, const_cast<std::uint8_t*>(f.pixels.data()));
}

void BM_OpenCvSimpleBlobDetector(benchmark::State& state)
{
    const Frames f;
    const cv::Mat dots = matOf(f.dots);
    const auto detector = brightDotDetector();
    std::vector<cv::KeyPoint> found;
    for (auto _ : state) {
        found.clear();
        detector->detect(dots, found);
        benchmark::DoNotOptimize(found.data());
    }
    if (found.size() != 9)
        state.SkipWithError("the blob detector did not find the nine dots");
    state.counters["dots"] = static_cast<double>(found.size());
}

void BM_OpenCvFindCirclesGrid(benchmark::State& state)
{
    const Frames f;
    const cv::Mat dots = matOf(f.dots);
    const cv::Ptr<cv::FeatureDetector> detector = brightDotDetector();
    std::vector<cv::Point2f> centres;
    bool found = false;
    for (auto _ : state) {
        centres.clear();
        // The plain symmetric search finds no grid of this spacing (310 x 140 pixels); the
        // clustering one does.
        found = cv::findCirclesGrid(dots, cv::Size(3, 3), centres, cv::CALIB_CB_SYMMETRIC_GRID | cv::CALIB_CB_CLUSTERING,
                                    detector);
        benchmark::DoNotOptimize(centres.data());
    }
    if (!found || centres.size() != 9)
        state.SkipWithError("the circle-grid search did not find the 3 x 3 grid");
    state.counters["dots"] = static_cast<double>(centres.size());
}

} // namespace

BENCHMARK(BM_NewerDotAnalysis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OlderDotAnalysis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvSimpleBlobDetector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvFindCirclesGrid)->Unit(benchmark::kMillisecond);
