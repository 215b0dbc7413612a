#pragma once
// A camera that photographs the screen, for end-to-end runs of the camera-assisted forms: each
// still grabs one screen with platform::ScreenCapture, as the user sees it, and maps it into a
// camera frame through a keystone (the screen's corners land on a chosen quad of the frame).
// It is a frame source of SimulatedCaptureDevices, which gives it the name, the open sizes and
// the faults of a camera:
//
//     platform::testing::ScreenCameraSetup setup;
//     setup.quad = {{{330, 260}, {950, 260}, {965, 620}, {315, 620}}};
//     cameras.add({.name = "Tessivane Camera", .source = platform::testing::screenCamera(setup)});
//
// A still asked for on another thread waits `settle` (so that what was just drawn reaches the
// screen) and grabs on the main thread; the main thread must not be waiting for that thread.
#include "platform/testing/SimulatedCaptureDevices.h"

#include <QImage>
#include <QPointF>

#include <array>
#include <chrono>
#include <functional>

namespace platform::testing {

// The projective map of the plane that takes four points onto four others.
class Keystone {
public:
    Keystone() = default;
    // The map taking from[k] to to[k]; the identity when the points are degenerate.
    static Keystone between(const std::array<QPointF, 4>& from, const std::array<QPointF, 4>& to);
    QPointF map(QPointF p) const;
    bool valid() const { return valid_; }

private:
    std::array<double, 9> h_{1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool valid_ = true;
};

struct ScreenCameraSetup {
    // The screen in the order of DesktopGeometry::screenFrames().
    int screenIndex = 0;
    // Where the screen's top left, top right, bottom right and bottom left corners land in the
    // frame (pixels, y down; a pixel's centre is at + 0.5).
    std::array<QPointF, 4> quad{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    // Grey outside the screen and added inside it.
    int ambient = 0;
    // How long a still asked for off the main thread waits before the grab.
    std::chrono::milliseconds settle{150};
    // Each grab as it came from the screen (main thread), before the mapping.
    std::function<void(const QImage&)> photographed;
};

// The frame a camera of width x height sees of the screen picture: each pixel's centre mapped
// back onto the picture and sampled bilinearly, plus the ambient grey; the ambient alone
// outside the picture.
RgbFrame photographScreen(const QImage& screen, const ScreenCameraSetup& setup, int width, int height);

// A frame source that photographs the screen at each still; a failed grab gives a black frame
// and a logged warning.
SimulatedCaptureDevices::FrameSource screenCamera(ScreenCameraSetup setup);

} // namespace platform::testing
