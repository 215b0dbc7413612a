#pragma once
// What the calibration runs on the test desktop share: the calibration window on the screen,
// the targets as the link shows them, and a pen tap the simulated device sends at a target.
#include "setup/calibration/CalibrationState.h"
#include "setup/calibration/KVLCalibrationWindow.h"
#include "setup/device/LinkState.h"
#include "setup/device/TouchReport.h"

#include "tests/setup/device/SimulatedVQ3Device.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace e2e {

inline tessivane::KVLCalibrationWindow* calibrationWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<tessivane::KVLCalibrationWindow*>(w); window && window->isVisible())
            return window;
    return nullptr;
}

// The displayed target i: percent of the screen, y from the bottom.
inline tessivane::calib::PercentPoint displayedTarget(int i)
{
    return tessivane::calib::calibrationSnapshot().displayedTargetTable[static_cast<std::size_t>(i)];
}

// The device position of a target: raw touch units, y from the top.
inline std::pair<int, int> devicePosition(const tessivane::calib::PercentPoint& t)
{
    return {static_cast<int>(t.x / 100 * 32767), static_cast<int>((100 - t.y) / 100 * 32767)};
}

// A pen tap at a device position: raw pen reports every 3 ms for 0.4 s, as the device sends
// them while a calibration runs, ended early once the link took the point of the target. On a
// busy machine a late report looks like a lifted pen and the link takes the point early: the
// tap then ends there, so one tap gives one point.
class PenTap {
public:
    explicit PenTap(tessivane::testing::SimulatedVQ3Device& device) : device_(device) {}
    ~PenTap() { join(); }
    PenTap(const PenTap&) = delete;
    PenTap& operator=(const PenTap&) = delete;

    void start(int target, std::pair<int, int> at)
    {
        join();
        running_ = true;
        thread_ = std::thread([this, target, at] {
            const auto report = tessivane::TouchReport::of(
                tessivane::TouchReport::kRawPenKind,
                {{0, tessivane::TouchReport::kTouching, static_cast<std::uint16_t>(at.first), static_cast<std::uint16_t>(at.second)}});
            for (int n = 0; n < 134 && tessivane::link::points.calibrationPointIndex.load() == target; ++n) {
                device_.hid().sendInput(report.encode());
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            running_ = false;
        });
    }
    bool running() const { return running_.load(); }
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    tessivane::testing::SimulatedVQ3Device& device_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};

} // namespace e2e
