#pragma once
// The light-curtain test: where its markers stand on the screen, the measurement of one pass
// over the live map, and the thread that repeats it.
//
// The thread opens the camera, takes a still (which fills the live map), and for each of the
// fifteen camera test points keeps the brightest and the darkest value at or above the
// threshold within 20 pixels. It reads snapshots of the live map and the mask geometry
// (CameraState.h), so the capture never writes into a map it reads. It runs while
// `liveViewActive` is set and until it is stopped, and is joined before a new one starts,
// when it is stopped and when the object goes.
#include "setup/calibration/CameraState.h"

#include "platform/geometry/Geometry.h"

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace tessivane {

class CurtainTest {
public:
    static constexpr int kPoints = 15;
    static constexpr float kMarkerSize = 48;
    // Half the side of the square around a test point that a pass reads.
    static constexpr int kReach = 20;
    static constexpr std::chrono::microseconds kCameraWait{89900};

    // Frames in screen coordinates with the origin at the bottom left, y up.
    struct Layout {
        std::array<platform::Rect, kPoints> markers{};
        platform::Rect control{};
    };
    // cw = width / 6, ch = height / 10; the rows of P0-P5 and P9-P14 swap in ceiling mode 3.
    static Layout layout(platform::Size screen, int ceilingMode);

    using Results = std::array<calib::CameraPx, kPoints>;
    // One pass: per point (x brightest, y darkest) of the values at or above the threshold in
    // the square of side 2 x kReach (clamped to the frame); a point without such a value keeps
    // its result. A map smaller than width x height is not read.
    static void measure(const camera::GreyMap& map, int width, int height,
                        const std::array<calib::CameraPx, kPoints>& points, int threshold, Results& results);

    struct Hooks {
        std::function<void()> openCamera;    // the camera on the main view
        std::function<void()> takePicture;   // a still into the live map
        std::function<int()> sensorWidth;
        std::function<int()> sensorHeight;
        std::function<int()> threshold;      // the quantizer's fixed threshold
    };
    explicit CurtainTest(Hooks hooks);
    ~CurtainTest();
    CurtainTest(const CurtainTest&) = delete;
    CurtainTest& operator=(const CurtainTest&) = delete;

    // Starts the thread (one still running is stopped and joined first).
    void start();
    // Ends the thread after the pass in progress and joins it.
    void stop();
    // The thread's body, on the calling thread (tests).
    void RunstandardCurtain();
    int passes() const { return passes_.load(); }

private:
    bool live() const;

    Hooks hooks_;
    std::mutex mutex_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> passes_{0};
};

} // namespace tessivane
