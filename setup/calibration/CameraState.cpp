/*
 * Holds the camera state that does not fit in an atomic: frame and map snapshots, mask geometry,
 * region factors, test results and the frame counter. One mutex guards it all, and the accessors
 * copy values in or out under that lock. Publishing a frame raises the counter and wakes the
 * waiters, which then fetch the current map themselves.
 */
#include "setup/calibration/CameraState.h"

#include <condition_variable>
#include <mutex>

namespace tessivane::camera {

namespace {
struct Frames {
    std::mutex mutex;
    std::shared_ptr<const platform::GreyFrame> image;
    std::shared_ptr<const GreyMap> liveView;
    std::shared_ptr<const GreyMap> gainView;
    MaskGeometry geometry;
    std::array<double, 9> factors = initialFactors();
    std::array<calib::CameraPx, 15> curtainResults{};
    std::uint64_t sequence = 0;
    std::condition_variable frameArrived;

    // Value initialisation alone would give factors of 0, whereas an unmeasured region must count
    // as 1.
    static std::array<double, 9> initialFactors()
    {
        std::array<double, 9> f{};
        f.fill(1.0);
        return f;
    }
};
Frames& frames()
{
    // Built on first use, so it is ready even for callers running during static initialisation.
    static Frames f;
    return f;
}
// Copies only the pointer under the lock; the caller's copy keeps that snapshot alive after a
// later write replaces it.
template <class T>
std::shared_ptr<const T> read(std::shared_ptr<const T> Frames::*slot)
{
    std::lock_guard lock(frames().mutex);
    return frames().*slot;
}
template <class T>
void write(std::shared_ptr<const T> Frames::*slot, std::shared_ptr<const T> value)
{
    std::lock_guard lock(frames().mutex);
    frames().*slot = std::move(value);
}
} // namespace

std::shared_ptr<const platform::GreyFrame> imageBuffer() { return read(&Frames::image); }
void setImageBuffer(std::shared_ptr<const platform::GreyFrame> frame) { write(&Frames::image, std::move(frame)); }
std::shared_ptr<const GreyMap> liveViewMap() { return read(&Frames::liveView); }
std::shared_ptr<const GreyMap> gainViewMap() { return read(&Frames::gainView); }
void setLiveViewMap(std::shared_ptr<const GreyMap> map) { write(&Frames::liveView, std::move(map)); }
void setGainViewMap(std::shared_ptr<const GreyMap> map) { write(&Frames::gainView, std::move(map)); }

std::uint64_t frameSequence()
{
    std::lock_guard lock(frames().mutex);
    return frames().sequence;
}
void notifyFrame()
{
    {
        // Counting under the mutex means a waiter cannot miss the change between testing the
        // counter and going to sleep. Maps must be stored before this call, as a woken reader
        // fetches them straight away.
        std::lock_guard lock(frames().mutex);
        ++frames().sequence;
    }
    frames().frameArrived.notify_all();
}
std::uint64_t waitForFrame(std::uint64_t seen, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(frames().mutex);
    // The condition absorbs spurious wakeups and returns immediately if frames were missed: with
    // seen 4 and the counter at 6, the answer is 6. After a timeout the answer equals seen.
    frames().frameArrived.wait_for(lock, timeout, [&] { return frames().sequence != seen; });
    return frames().sequence;
}

MaskGeometry maskGeometry()
{
    std::lock_guard lock(frames().mutex);
    return frames().geometry;
}
void setMaskGeometry(const MaskGeometry& geometry)
{
    std::lock_guard lock(frames().mutex);
    frames().geometry = geometry;
}
std::array<double, 9> regionFactors()
{
    std::lock_guard lock(frames().mutex);
    return frames().factors;
}
void setRegionFactor(int cell, double factor)
{
    // Cells outside 0 to 8 are ignored.
    if (cell < 0 || cell >= 9)
        return;
    std::lock_guard lock(frames().mutex);
    frames().factors[static_cast<std::size_t>(cell)] = factor;
}
RegionTables regionTables()
{
    // One lock covers both copies, so no update can fall between the cells and the factors.
    std::lock_guard lock(frames().mutex);
    return {frames().geometry.regionCells, frames().factors};
}
std::array<calib::CameraPx, 15> curtainTestResults()
{
    std::lock_guard lock(frames().mutex);
    return frames().curtainResults;
}
void setCurtainTestResults(const std::array<calib::CameraPx, 15>& results)
{
    std::lock_guard lock(frames().mutex);
    frames().curtainResults = results;
}

// Each setter locks separately, so a concurrent reader can see a partly reset state. The frame
// counter keeps running, which leaves numbers held by waiters meaningful.
void resetCameraState()
{
    captureState = 0;
    cameraOpen = 0;
    previewTarget = 0;
    previewWindowMode = 0;
    stillDone = 0;
    takeOK = 0;
    sumImagedata_ = 0;
    liveViewActive = 0;
    gainOffsetOn = 0;
    setImageBuffer(nullptr);
    setLiveViewMap(nullptr);
    setGainViewMap(nullptr);
    standardScanCount = 0;
    previewPhotoExposure = 1;
    liveImageStop = 0;
    maskToolStop = 0;
    setMaskGeometry({});
    setCurtainTestResults({});
    for (int i = 0; i < 9; ++i)
        setRegionFactor(i, 1.0);
}

} // namespace tessivane::camera
