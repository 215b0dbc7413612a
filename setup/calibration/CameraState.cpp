#include "setup/calibration/CameraState.h"

#include <mutex>

namespace tessivane::camera {

namespace {
struct Frames {
    std::mutex mutex;
    std::shared_ptr<const platform::GreyFrame> image;
    std::shared_ptr<const GreyMap> liveView;
    std::shared_ptr<const GreyMap> gainView;
};
Frames& frames()
{
    static Frames f;
    return f;
}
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
}

} // namespace tessivane::camera
