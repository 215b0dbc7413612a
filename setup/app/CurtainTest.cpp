/*
 * Places the curtain test's markers and repeats its measurement on a worker thread. A pass opens
 * the camera, waits, takes a picture, copies the shared results, lets `measure` update them from
 * the live map and stores them back. `start` and `stop` take the same mutex and steer the loop
 * through `stopping_`. Since `live` also polls `liveViewActive`, that flag must be set before
 * `start`, or the loop ends without a pass.
 */
#include "setup/app/CurtainTest.h"

#include "platform/foundation/Sleeper.h"

#include <algorithm>
#include <cmath>

namespace tessivane {

CurtainTest::Layout CurtainTest::layout(platform::Size screen, int ceilingMode)
{
    // On a 1200 x 800 screen cw is 200 and ch is 80, so marker 0 is centred at (100, 720), or at
    // (100, 80) in mode 3.
    const float cw = screen.width / 6, ch = screen.height / 10;
    const bool ceiling = ceilingMode == 3;
    const auto around = [](float x, float y) {
        return platform::Rect{{x - kMarkerSize / 2, y - kMarkerSize / 2}, {kMarkerSize, kMarkerSize}};
    };
    Layout l;
    for (int k = 0; k < 6; ++k) {
        const float x = (float(k) + 0.5f) * cw;
        l.markers[std::size_t(k)] = around(x, ceiling ? ch : 9 * ch);
        l.markers[std::size_t(9 + k)] = around(x, ceiling ? 9.5f * ch : 0.5f * ch);
    }
    l.markers[6] = around(0.5f * cw, 5 * ch);
    l.markers[7] = around(3 * cw, 5 * ch);
    l.markers[8] = around(5.5f * cw, 5 * ch);
    l.control = {{3 * cw - 36, 2 * ch - 24}, {72, 48}};
    return l;
}

void CurtainTest::measure(const camera::GreyMap& map, int width, int height,
                          const std::array<calib::CameraPx, kPoints>& points, int threshold, Results& results)
{
    // Keeps the index into `map` in range; the product is formed in `size_t` so that it cannot
    // overflow an int. On return the results are unchanged.
    if (width <= 0 || height <= 0 || map.size() < std::size_t(width) * std::size_t(height))
        return;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const calib::CameraPx p = points[i];
        // A NaN would pass through `clamp`, and converting it to int is undefined.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        // The square is clamped to the frame: a point near the edge reads only what is there.
        const auto first = [](double v, int size) { return int(std::clamp(std::trunc(v - kReach), 0.0, double(size))); };
        // The end is exclusive: 100.7 reads 80 to 119, and a point far outside the frame gives an
        // empty range.
        const auto last = [](double v, int size) { return int(std::clamp(std::trunc(v + kReach), 0.0, double(size))); };
        const int y0 = first(p.y, height), y1 = last(p.y, height);
        const int x0 = first(p.x, width), x1 = last(p.x, width);
        int brightest = 0, darkest = 1000;
        bool found = false;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const int v = map[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                if (v < threshold)
                    continue;
                brightest = std::max(brightest, v);
                darkest = std::min(darkest, v);
                found = true;
            }
        if (found)
            results[i] = {double(brightest), double(darkest)};
    }
}

CurtainTest::CurtainTest(Hooks hooks) : hooks_(std::move(hooks)) {}

CurtainTest::~CurtainTest() { stop(); }

void CurtainTest::start()
{
    std::lock_guard lock(mutex_);
    // The flag is raised before the join so the old loop ends, and lowered only after it, so the
    // old thread cannot see it cleared and carry on.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    stopping_ = false;
    thread_ = std::thread([this] { RunstandardCurtain(); });
}

void CurtainTest::stop()
{
    // Must not run on the worker itself, for instance from a hook, because a thread cannot join
    // itself.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
}

bool CurtainTest::live() const { return camera::liveViewActive.load() != 0 && !stopping_.load(); }

void CurtainTest::RunstandardCurtain()
{
    while (live()) {
        if (hooks_.openCamera)
            hooks_.openCamera();
        platform::sleepFor(kCameraWait);
        // A stop during the wait ends the loop before a picture is taken.
        if (!live())
            break;
        if (hooks_.takePicture)
            hooks_.takePicture();
        const auto map = camera::liveViewMap();
        if (map) {
            Results results = camera::curtainTestResults();
            measure(*map, hooks_.sensorWidth(), hooks_.sensorHeight(), camera::maskGeometry().curtainTestPoints,
                    hooks_.threshold(), results);
            camera::setCurtainTestResults(results);
        }
        ++passes_;
    }
}

} // namespace tessivane
