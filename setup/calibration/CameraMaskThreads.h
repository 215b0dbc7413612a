#pragma once
// The two threads of the preview that work over the camera-side touch mask:
// - the outline thread (`drawMyRect:`): derives the mask geometry, waits for the continuous
//   capture, draws the green outline once and then refreshes the live image each time the
//   capture publishes a still, until the preview ends;
// - the standard-image scan (`RunstandardImage:`): scans the gain-weighted map over the nine
//   region cells while the preview is up.
// Both read snapshots of the maps (CameraState.h) and hand images to the views through the
// hooks, which post them to the main thread. Each thread is joined before a new one of its
// kind starts and when the object goes.
#include "setup/calibration/CameraMaskGeometry.h"

#include <QImage>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace tessivane {

class CameraMaskThreads {
public:
    struct Hooks {
        std::function<void()> showMasks;                        // show Mask_Image and Mask1_Image
        std::function<void(const QImage&)> showOutline;         // Mask1_Image
        std::function<void(const QImage&)> showLiveImage;       // Mask_Image
        std::function<void(int on)> rawPoints;                  // the link's raw-point display
    };
    struct Inputs {
        std::function<MaskInput()> mask;
        std::function<unsigned()> threshold;   // the fixed threshold, without sign
    };

    static constexpr std::chrono::microseconds kCapturePoll{89900};
    static constexpr std::chrono::microseconds kRawPointsPause{5340};
    static constexpr std::chrono::microseconds kScanStartWait{449500};
    static constexpr std::chrono::microseconds kScanPause{4880};
    // How long a wait for the next frame lasts before the live flag is looked at again.
    static constexpr std::chrono::milliseconds kFrameWait{100};

    CameraMaskThreads(Inputs inputs, Hooks hooks);
    ~CameraMaskThreads();
    CameraMaskThreads(const CameraMaskThreads&) = delete;
    CameraMaskThreads& operator=(const CameraMaskThreads&) = delete;

    // Start the threads (a running one of the same kind is waited for first).
    void drawMyRect();
    void RunstandardImage();
    // Their bodies, on the calling thread (tests).
    void outlineLoop();
    void standardScanLoop();
    // Waits for both threads (they end once `liveViewActive` is cleared).
    void join();

    // The outline O1..O8 as a green closed path of width 2 on a transparent image of the
    // sensor's size (image rows grow downwards, the outline's y upwards).
    static QImage outlineImage(const camera::MaskGeometry& geometry, int width, int height);
    // The live map as a grey image (null when the map does not hold width x height bytes).
    static QImage liveImage(const camera::GreyMap& map, int width, int height);

    // Live images handed to the view since start (tests and the benchmark read it).
    int liveImagesShown() const { return liveImagesShown_.load(); }

private:
    void start(std::thread& slot, void (CameraMaskThreads::*body)());

    Inputs inputs_;
    Hooks hooks_;
    std::mutex mutex_;
    std::thread outline_;
    std::thread scan_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> liveImagesShown_{0};
};

} // namespace tessivane
