#pragma once
// A simulated projector and camera for the automatic forms: the pattern panel's content at the
// screen's size, seen by the device's camera through a homography onto a chosen quad.
//
// The screen shows what the pattern state says (the link's `_PointOpen`, `patternFillFlag`,
// `patternWhiteLevel`, the automatic targets and "AutoCalibView.plist"): black, white at the
// level, white dots, or the band over the bottom fifth. A camera pixel is ambient light plus the
// screen's grey times the camera's response to the photo mode's exposure and gain (the last
// 03 F1 command the device got), plus noise from a fixed seed. The image is flipped vertically
// while the mounting register (03 41, read back with 03 40) disagrees with the physical
// mounting.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"
#include "setup/device/TouchAreaTypes.h"

#include "platform/camera/CameraFrames.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>

namespace tessivane::testing {

class SimulatedVQ3Device;

// A projective map of the plane from four point pairs.
class Homography {
public:
    Homography() = default;
    // The map that takes from[k] to to[k].
    static Homography between(const std::array<calib::CameraPx, 4>& from, const std::array<calib::CameraPx, 4>& to);
    calib::CameraPx map(calib::CameraPx p) const;

private:
    std::array<double, 9> h_{1, 0, 0, 0, 1, 0, 0, 0, 1};
};

struct SimProjectorCameraSetup {
    int screenWidth = 1920;
    int screenHeight = 1080;
    int cameraWidth = 640;
    int cameraHeight = 480;
    // Where the screen's corners land in the camera: top left, top right, bottom right, bottom
    // left (camera pixels, y down; a pixel's centre is at + 0.5).
    std::array<calib::CameraPx, 4> quad{{{100, 80}, {540, 80}, {540, 400}, {100, 400}}};
    int ambient = 0;
    // Grey per unit of emitted level and of exposure x gain while the photo mode is on, and the
    // grey of white while it is off.
    double responsePerExposureGain = 1;
    double responseWithoutPhotoMode = 200;
    int noise = 0;   // uniform noise of +- noise grey levels
    std::uint32_t seed = 7;
    // The ceiling value the projector is physically mounted for, and the register's start.
    int physicalCeiling = 0;
    int registerCeiling = 0;
};

class SimProjectorCamera {
public:
    SimProjectorCamera(EventGeneratorVQ3& link, const SimProjectorCameraSetup& setup);
    // Follows the device's photo-mode and mounting commands and answers its mounting reads.
    void attach(SimulatedVQ3Device& device);

    // The camera's picture now.
    platform::GreyFrame frame();

    int registerCeiling() const { return registerCeiling_.load(); }
    bool flipped() const { return registerCeiling_.load() != setup_.physicalCeiling; }
    struct Photo {
        int enable = 0;
        int exposure = 0;
        int gain = 0;
    };
    Photo photo() const;

private:
    struct Oval {
        double cx, cy, rx, ry;
    };
    std::vector<Oval> dots() const;

    EventGeneratorVQ3& link_;
    SimProjectorCameraSetup setup_;
    Homography cameraToScreen_;
    std::atomic<int> registerCeiling_;
    mutable std::mutex mutex_;
    Photo photo_;
    std::mt19937 noise_;
};

// A controller whose camera is the simulator: each picture renders a frame; failures on
// request. It also records what the forms ask of the controller.
class SimCameraController final : public QuillrayVQ3CallbackProtocol {
public:
    explicit SimCameraController(SimProjectorCamera& camera) : camera_(camera) {}

    void startapplicationDidFinishLaunching() override {}
    signed char starttakePicture() override;
    std::uint32_t sumImagedata() override;
    signed char takeGood() override { return 1; }
    std::shared_ptr<const platform::GreyFrame> GetimageBuffer() override;
    void closePreview() override { ++closes; }
    int ReadtouchAndPen() override { return touchAndPen.load(); }
    void PenModeType(int mode) override { penModes.push_back(mode); }
    // A failure told to the user, with what was done of the display's end by then.
    void autoFormFailed(int code) override
    {
        failures.push_back(code);
        profileLoadsAtFailure = penModes.size();
        pointsModeAtFailure = link::points.pointsThreadMode.load();
    }

    std::atomic<int> touchAndPen{1};
    // Every picture fails while set; a hook sees each picture before it is taken.
    std::atomic<bool> failing{false};
    std::function<void(int picture)> beforePicture;
    // Changes each picture after it was rendered.
    std::function<void(platform::GreyFrame&)> edit;
    std::atomic<int> pictures{0};
    std::atomic<int> closes{0};
    std::vector<int> penModes;
    std::vector<int> failures;
    std::size_t profileLoadsAtFailure = 0;
    link::PointsMode pointsModeAtFailure = link::PointsMode::ParkPointer;

private:
    SimProjectorCamera& camera_;
    std::mutex mutex_;
    std::shared_ptr<const platform::GreyFrame> last_;
};

} // namespace tessivane::testing
