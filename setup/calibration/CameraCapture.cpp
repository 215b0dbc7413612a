/*
 * Opens the camera, asks it for stills one at a time, turns them into grey frames and hands copies
 * to the image buffer, the preview maps and connected views. A still takes one of two paths:
 * takeExe leads to onSingleStill, and the thread in TakeImage leads to onContinuousStill. The two
 * meet in working_ and in the camera:: state, where takeOK reports a single still, stillDone a
 * continuous one, and captureState decides whether the thread goes on (2) or ends after its pass.
 * setupAVCapture must have put a device in place before a request has any effect. Four mutexes
 * guard the device, the frame, the reopen and the thread; threads are joined with threadMutex_
 * free, except one that has already finished.
 */
#include "setup/calibration/CameraCapture.h"

#include "setup/calibration/CameraMaskGeometry.h"
#include "setup/calibration/DebugImages.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/Sleeper.h"

#include <algorithm>
#include <cmath>

namespace tessivane {

using platform::StillResult;
using platform::CaptureStatus;
using platform::GreyFrame;

namespace {

// Gain cells are 8 rows high, so 64 rows reach down to pixel row 511. The 128 columns reach column
// 1023 with the newer models' cells of 8 pixels and column 1279 with the older models' cells of
// 10.
constexpr int kGainRows = 64;
constexpr int kGainColumns = 128;

// y of the straight line through a and b at column x (a's y when the line is upright).
double yAt(calib::CameraPx a, calib::CameraPx b, double x)
{
    // The line is not limited to the stretch between a and b: a column outside it gives the
    // extended line. With a at (0, 10) and b at (100, 20), x = 50 gives 15 and x = 200 gives 30.
    return b.x == a.x ? a.y : a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
}

// The quadrilateral of the older models: M1 top left, M2 top right, M3 bottom right, M4
// bottom left; the left edge is widened by 5 pixels.
bool insideQuadrilateral(const std::array<calib::CameraPx, 8>& m, double x, double y)
{
    const auto &m1 = m[0], &m2 = m[1], &m3 = m[2], &m4 = m[3];
    // Image y grows downwards, so the smaller y of the two upper corners is the top and the larger
    // y of the two lower ones is the bottom.
    const double top = std::min(m1.y, m2.y);
    const double height = std::max(m3.y, m4.y) - top;
    if (!(y > top))
        return false;
    // The side edges are interpolated by how far y lies down the whole height, not by the corners'
    // own y. With M1.x 100, M4.x 80 and y halfway down, the left edge is 90, and columns from 85
    // on pass.
    const double t = height > 0 ? (y - top) / height : 0;
    const double left = std::trunc(m1.x + (m4.x - m1.x) * t);
    const double right = std::trunc(m2.x + (m3.x - m2.x) * t);
    // The borders differ: the widened left edge and the lower edge belong to the inside, the right
    // column does not, and the row at the very top was already refused above.
    return y >= yAt(m1, m2, x) && x >= left - 5 && y <= yAt(m4, m3, x) && x < right;
}

} // namespace

CameraCapture::CameraCapture(std::function<CameraSettings()> settings) : settings_(std::move(settings)) {}

CameraCapture::~CameraCapture()
{
    // Set before the join: startContinuous starts no new thread from here on, and TakeImage leaves
    // its loop at the end of its pass without opening the camera again.
    stopping_ = true;
    std::thread continuous;
    {
        // The thread is moved out under the lock and joined without it. TakeImage takes
        // threadMutex_ at the end of its pass, so a join with the lock held would wait for ever.
        std::lock_guard lock(threadMutex_);
        continuous.swap(continuous_);
    }
    if (continuous.joinable())
        continuous.join();
    // Comes after the join because the thread may open a new device during its last pass; closing
    // earlier could leave that one open.
    closeDevice();
}

// The hooks are read without a lock, also on the capture thread, so they must be set before the
// camera is opened.
void CameraCapture::setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

bool CameraCapture::variantThreeOrFive(const CameraSettings& s) const
{
    return s.hardwareVariant == 3 || s.hardwareVariant == 5;
}

std::optional<platform::CaptureDeviceInfo> CameraCapture::ZANCameraName() const
{
    const CameraSettings s = settings_();
    const auto devices = platform::Services::get<platform::CaptureDevices>().devices();
    // The entries form the outer loop, so an earlier entry wins over an earlier device. With
    // entries "B", "A" and devices "A1", "B1", the result is "B1".
    for (const auto& entry : s.cameraNames) {
        if (entry.empty())
            continue;
        // Compares the start of the device name, with case. A name shorter than the entry does not
        // match.
        for (const auto& d : devices)
            if (d.name.compare(0, entry.size(), entry) == 0)
                return d;
    }
    return std::nullopt;
}

std::vector<platform::CaptureDeviceInfo> CameraCapture::refreshDevices()
{
    auto devices = platform::Services::get<platform::CaptureDevices>().devices();
    std::lock_guard lock(deviceMutex_);
    // Forgets the selected device once its id has left the list. The open device in device_ is not
    // touched here.
    if (selectedVideoDevice_ &&
        std::none_of(devices.begin(), devices.end(),
                     [&](const platform::CaptureDeviceInfo& d) { return d.id == selectedVideoDevice_->id; }))
        selectedVideoDevice_.reset();
    return devices;
}

PreviewChoice CameraCapture::previewChoice(int target, int hardwareVariant)
{
    switch (target) {
    case 0: return {PreviewView::CustomView, PreviewGravity::ResizeAspectFill};
    case 1: return {PreviewView::preview1View, PreviewGravity::Resize};
    // Target 2 depends on the hardware: variant 5 gets the custom view with aspect fill, variant 4
    // gets preview2View with a plain resize.
    case 2:
        if (hardwareVariant == 3 || hardwareVariant == 5)
            return {PreviewView::CustomView, PreviewGravity::ResizeAspectFill};
        return {PreviewView::preview2View, PreviewGravity::Resize};
    default: return {PreviewView::preview2View, PreviewGravity::Aspect};
    }
}

std::shared_ptr<platform::CaptureDevice> CameraCapture::currentDevice() const
{
    // The caller gets its own reference, so the device object lives on while a still is being
    // requested even if closeDevice drops it from device_ meanwhile.
    std::lock_guard lock(deviceMutex_);
    return device_;
}

void CameraCapture::closeDevice()
{
    // Swapping the pointer out first lets close() run without deviceMutex_, so currentDevice is
    // not held up by it. A second call finds an empty pointer and does nothing.
    std::shared_ptr<platform::CaptureDevice> old;
    {
        std::lock_guard lock(deviceMutex_);
        old.swap(device_);
    }
    if (old)
        old->close();
}

bool CameraCapture::setupAVCapture(int target)
{
    const CameraSettings s = settings_();
    // A new session replaces the previous one, also when no camera is found.
    closeDevice();
    const auto info = ZANCameraName();
    if (!info)
        return false;
    std::shared_ptr<platform::CaptureDevice> device =
        platform::Services::get<platform::CaptureDevices>().device(info->id);
    if (!device)
        return false;
    // The device is opened while still local, so other threads cannot get it from currentDevice
    // before it delivers stills of the sensor size. After a failure device_ stays empty and
    // requests are skipped.
    if (s.sensorWidth <= 0 || s.sensorHeight <= 0 || !device->open(s.sensorWidth, s.sensorHeight)) {
        platform::log::warning("camera \"" + info->name + "\" does not open at the sensor size " +
                               std::to_string(s.sensorWidth) + "x" + std::to_string(s.sensorHeight) + ": " +
                               device->lastError());
        return false;
    }
    // The handler holds a copy of the name and nothing of this object, so it does not depend on
    // the capture's lifetime.
    device->setRemovalHandler([name = info->name] { platform::log::warning("camera \"" + name + "\" was removed"); });
    {
        std::lock_guard lock(deviceMutex_);
        device_ = std::move(device);
        selectedVideoDevice_ = info;
    }
    // Called after deviceMutex_ is released, so the hook may itself ask for the current device.
    if (hooks_.previewAttached)
        hooks_.previewAttached(previewChoice(target, s.hardwareVariant));
    // When TakeImage reopens the camera, this runs on the continuous thread: startContinuous then
    // finds the thread running and returns, and starttakePicture leaves captureState at 2, so the
    // loop goes on. On an open from the closed state cameraOpen is still 0 here, which skips the
    // single passes.
    if (target == 2 && variantThreeOrFive(s))
        starttakePicture();
    return true;
}

bool CameraCapture::applicationDidFinishLaunching(int target)
{
    camera::sumImagedata_ = 0;
    // Kept for closePreview, which tells its hook to hide the windows when this target was not 0.
    camera::previewTarget = target;
    const bool open = setupAVCapture(target);
    // Must be stored before the branches below, since starttakePicture reads cameraOpen to decide
    // which passes to make.
    camera::cameraOpen = open ? 1 : 0;
    if (open) {
        // The preview window mode goes first, whatever the target. Outside it, target 0 clears the
        // live image's stop flag and other targets are left to the opened hook.
        if (camera::previewWindowMode.load() == 1)
            starttakePicture();
        else if (target == 0)
            camera::liveImageStop = 0;
        else if (hooks_.opened)
            hooks_.opened(target);
    }
    return open;
}

signed char CameraCapture::starttakePicture()
{
    const CameraSettings s = settings_();
    const bool v35 = variantThreeOrFive(s);
    const bool open = camera::cameraOpen.load() != 0;
    const bool previewWindow = camera::previewWindowMode.load() == 1;
    // The plain case takes one still. takeOK is cleared before the request, because a still that
    // arrives quickly may set it before avTakeImage begins to wait; clearing it later would lose
    // that still.
    if (!previewWindow && open && !v35) {
        camera::takeOK = 0;
        takeExe();
        avTakeImage();
    }
    // captureState 1 makes the thread stop after one pass, since TakeImage tests the state at the
    // end of its loop and goes on for 2 alone.
    auto singlePass = [this] {
        platform::sleepFor(kStartWait);
        camera::takeOK = 0;
        camera::captureState = 1;
        startContinuous();
        avTakeImage();
    };
    if (open && v35)
        singlePass();
    // Variants 3 and 5 in the preview window make both passes, one after the other, and each
    // begins with its own kStartWait.
    if (open && previewWindow)
        singlePass();
    // Turns the single pass into a continuous capture. If that pass is still running, TakeImage
    // sees state 2 at its end and goes on; if it has ended, startContinuous makes a new thread. A
    // capture already in state 2 is left alone.
    if (camera::captureState.load() != 2 && (v35 || previewWindow)) {
        platform::sleepFor(kStartWait);
        camera::takeOK = 0;
        camera::captureState = 2;
        startContinuous();
        avTakeImage();
    }
    return static_cast<signed char>(camera::takeOK.load());
}

signed char CameraCapture::takeExe()
{
    // Read before the request, so the return value tells of the time before this still. Whether
    // the new still came is known from takeOK after avTakeImage.
    const auto taken = static_cast<signed char>(camera::takeOK.load());
    if (auto device = currentDevice())
        device->requestStill([this](const StillResult& r) { onSingleStill(r); });
    return taken;
}

void CameraCapture::avTakeImage()
{
    // Waits at most 30 times 10 ms, about 300 ms. It ends early once onSingleStill or
    // GetimageBuffer sets takeOK; a timeout is not reported, so callers look at takeOK.
    for (int i = 0; i < kStillPolls && camera::takeOK.load() != 1; ++i)
        platform::sleepFor(kStillPoll);
}

bool CameraCapture::sizeFits(const platform::RgbFrame& frame, const CameraSettings& s)
{
    if (frame.valid() && frame.width == s.sensorWidth && frame.height == s.sensorHeight)
        return true;
    // exchange returns the old value, so one warning is logged for the life of the object even
    // when stills arrive on several threads.
    if (!warnedSize_.exchange(true))
        platform::log::warning("camera: refused a still of " + std::to_string(frame.width) + "x" +
                               std::to_string(frame.height) + "; the sensor is " + std::to_string(s.sensorWidth) +
                               "x" + std::to_string(s.sensorHeight));
    return false;
}

std::uint32_t CameraCapture::gainAt(const CameraSettings& s, int row, int column)
{
    // Pixel row 20, column 100 lies in cell row 2. The cell column is 12 for a newer model and 10
    // for an older one, which gives table index 2 * 128 + 12 = 268 or 266.
    const int cellRow = row / 8;
    const int cellColumn = s.newerModel ? column / 8 : column / 10;
    // The column needs its own check: cell column 128 would otherwise read the first gain of the
    // next row.
    if (cellRow >= kGainRows || cellColumn >= kGainColumns)
        return 0;
    const auto cell = static_cast<std::size_t>(cellRow * kGainColumns + cellColumn);
    return cell < s.gainTable.size() ? s.gainTable[cell] : 0;
}

void CameraCapture::onSingleStill(const StillResult& result)
{
    // A failed still leaves takeOK as it is, so a waiting avTakeImage runs to its time limit.
    if (result.status != CaptureStatus::Ok || !result.still)
        return;
    const platform::CaptureStill& still = *result.still;
    // The still's JPEG goes to "message/345.tiff" for the support staff, as it always has; the
    // frame is decoded whatever that write does.
    if (!still.jpeg.empty()) {
        const std::string path = calib::debugFilePath("345.tiff");
        const auto written = path.empty() ? platform::FileWriteResult{"no writable data folder"}
                                          : platform::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(still.jpeg.data()), still.jpeg.size()));
        if (!written.ok() && !warnedWrite_.exchange(true))
            platform::log::warning("camera: cannot write the still: " + written.error);
    }
    const CameraSettings s = settings_();
    if (!sizeFits(still.frame, s))
        return;
    auto frame = std::make_shared<GreyFrame>();
    // The sum grows over successive stills until applicationDidFinishLaunching sets it to 0.
    camera::sumImagedata_ += platform::greyFromRgb(still.frame, *frame);

    // The maps need a mask test per weighted pixel, so they are made only while a live view wants
    // them.
    if (camera::liveViewActive.load()) {
        auto gainView = std::make_shared<camera::GreyMap>();
        auto liveView = std::make_shared<camera::GreyMap>();
        fillPreviewMaps(*frame, s, camera::gainOffsetOn.load() != 0, *gainView, *liveView);
        camera::setGainViewMap(std::move(gainView));
        camera::setLiveViewMap(std::move(liveView));
    }
    {
        // working_ is shared with the continuous decoder, hence the lock. It receives a copy, so
        // later decoding does not change the frame published below.
        std::lock_guard lock(frameMutex_);
        working_ = *frame;
    }
    publish(frame);
    camera::setImageBuffer(std::move(frame));
    // Set last, so that a thread leaving avTakeImage because of it finds this frame in the image
    // buffer.
    camera::takeOK = 1;
}

void CameraCapture::publish(const std::shared_ptr<const GreyFrame>& frame)
{
    camera::notifyFrame();
    // The image is built only when a view is connected. The signal is emitted on the thread that
    // delivered the still.
    if (feed_.watched())
        emit feed_.frameReady(videoimage(*frame));
}

void CameraCapture::fillPreviewMaps(const GreyFrame& frame, const CameraSettings& s, bool gainOffset,
                                    camera::GreyMap& gainView, camera::GreyMap& liveView)
{
    const std::size_t n = frame.pixels.size();
    gainView.assign(n, 0);
    liveView.assign(n, 0);
    for (int i = 0; i < frame.height; ++i)
        for (int j = 0; j < frame.width; ++j) {
            // Held in 64 bits so that a 32-bit gain times a grey value cannot overflow.
            const std::uint64_t g = gainAt(s, i, j);
            // Without a gain or a grey value the weighted value is 0 inside and outside.
            const std::size_t at =
                static_cast<std::size_t>(i) * static_cast<std::size_t>(frame.width) + static_cast<std::size_t>(j);
            const auto v = g == 0 || frame.pixels[at] == 0
                               ? std::uint64_t{0}
                               : static_cast<std::uint64_t>(
                                     maskValue(frame, s, j, i, static_cast<std::uint64_t>(frame.width)));
            // A gain of 32 leaves the grey value unchanged. Gain 40 and grey 100 give 125 in both
            // maps, and 165 in the live map with the gain switch on. Gain 96 and grey 200 give
            // 600, which is stored as 88 in the gain view and 255 in the live view.
            const std::uint64_t weighted = g * v / 32;
            gainView[at] = static_cast<std::uint8_t>(weighted & 0xff);
            // The gain is added outside the mask too: there the weighted value is 0 and the live
            // map shows the gain itself, up to 255.
            liveView[at] = static_cast<std::uint8_t>(std::min<std::uint64_t>(weighted + (gainOffset ? g : 0), 255));
        }
}

int CameraCapture::interleavedSourceRow(int destinationRow, int height)
{
    // Each group of eight destination rows takes four rows from the upper half-frame and then four
    // from the lower. At height 480, row 3 comes from 3, row 4 from 240, and row 13 (band 1, k 5)
    // from 240 + 4 + 1 = 245.
    const int band = destinationRow / 8;
    const int k = destinationRow % 8;
    return k < 4 ? 4 * band + k : height / 2 + 4 * band + (k - 4);
}

void CameraCapture::onContinuousStill(const StillResult& result)
{
    // Cleared first, so a still that failed or has the wrong size counts as missed in TakeImage,
    // which may then open the camera again.
    camera::stillDone = 0;
    if (result.status != CaptureStatus::Ok || !result.still)
        return;
    const CameraSettings s = settings_();
    const platform::RgbFrame& rgb = result.still->frame;
    if (!sizeFits(rgb, s))
        return;
    const int w = rgb.width, h = rgb.height;
    // The three bytes are added as int, at most 765, so the sum does not wrap before the division.
    auto grey = [&](int row, int column) {
        const std::uint8_t* p = rgb.pixels.data() + (static_cast<std::size_t>(row) * static_cast<std::size_t>(w) +
                                                     static_cast<std::size_t>(column)) * 3;
        return static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
    };
    std::shared_ptr<GreyFrame> published;
    // What the user looks at is the whole frame; the analysis buffer of the other variants
    // holds only the mask's bounding box.
    std::shared_ptr<GreyFrame> picture;
    std::shared_ptr<camera::GreyMap> liveView;
    {
        std::lock_guard lock(frameMutex_);
        if (working_.width != w || working_.height != h)
            working_ = GreyFrame(w, h);
        // The preview's live map follows every model's stills while the capture runs.
        const bool live = camera::captureState.load() == 2 &&
                          liveView_.size() == static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        if (variantThreeOrFive(s)) {
            std::uint64_t sum = 0;
            for (int row = 0; row < h; ++row) {
                const int source = interleavedSourceRow(row, h);
                if (source >= h)
                    continue;
                const std::size_t at = static_cast<std::size_t>(row) * static_cast<std::size_t>(w);
                std::uint8_t* d = working_.pixels.data() + at;
                for (int column = 0; column < w; ++column) {
                    // The grey value is stored before liveValue is called, because liveValue reads
                    // this pixel back from working_.
                    d[column] = grey(source, column);
                    sum += d[column];
                    if (live)
                        liveView_[at + static_cast<std::size_t>(column)] = liveValue(working_, s, column, row);
                }
            }
            camera::sumImagedata_ += sum;
        } else {
            // Pixels outside the mask's box keep what working_ held before: the zeros from the
            // start of TakeImage or the last single still.
            decodeMaskBox(rgb, s, working_, live ? &liveView_ : nullptr);
            if (feed_.watched()) {
                picture = std::make_shared<GreyFrame>();
                platform::greyFromRgb(rgb, *picture);
            }
        }
        // Copied while the lock is held, as the next still overwrites liveView_ and working_.
        // Publishing then happens without the lock, so the receivers do not block a decoder.
        if (live)
            liveView = std::make_shared<camera::GreyMap>(liveView_);
        published = std::make_shared<GreyFrame>(working_);
    }
    if (liveView)
        camera::setLiveViewMap(std::move(liveView));
    camera::setImageBuffer(published);
    publish(picture ? picture : published);
    if (variantThreeOrFive(s) && hooks_.frameShown)
        hooks_.frameShown(published);
    // Set after the publishing, so a pass counts as done only if decoding and handing over both
    // fit into the period.
    camera::stillDone = 1;
}

void CameraCapture::decodeMaskBox(const platform::RgbFrame& rgb, const CameraSettings& s, GreyFrame& working,
                                  camera::GreyMap* liveView)
{
    const int w = rgb.width, h = rgb.height;
    // Only the mask's bounding box, which comes from the device: clamped to the image. A mask
    // of four corners is boxed by its corners.
    const auto m = s.fourCornerMask ? CameraMaskGeometry::cornersAsEightPoints(s.cameraMask) : s.cameraMask;
    // Clamped as a double before the conversion, since converting a value beyond the range of int
    // is undefined. The limit itself is allowed because bottom and right are exclusive.
    auto clampTo = [](double v, int limit) {
        return static_cast<int>(std::clamp(std::trunc(v), 0.0, static_cast<double>(limit)));
    };
    // The upper edge runs through points 1 to 3 and the lower through 5 to 7. A mask given upside
    // down yields top >= bottom, and the loops then do nothing.
    const int top = clampTo(std::min({m[0].y, m[1].y, m[2].y}), h);
    const int bottom = clampTo(std::max({m[4].y, m[5].y, m[6].y}), h);
    const int left = clampTo(std::min({m[0].x, m[6].x, m[7].x}), w);
    const int right = clampTo(std::max({m[2].x, m[3].x, m[4].x}), w);
    for (int row = top; row < bottom; ++row)
        for (int column = left; column < right; ++column) {
            const std::size_t k =
                static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + static_cast<std::size_t>(column);
            const std::uint8_t* p = rgb.pixels.data() + k * 3;
            working.pixels[k] = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
            if (liveView)
                (*liveView)[k] = liveValue(working, s, column, row);
        }
}

std::uint8_t CameraCapture::liveValue(const GreyFrame& working, const CameraSettings& s, int column, int row)
{
    // The inside test gives the pixel's own grey or 0: a pixel darker than the threshold is 0
    // whether it is inside or not, and needs no test.
    const std::size_t k =
        static_cast<std::size_t>(row) * static_cast<std::size_t>(working.width) + static_cast<std::size_t>(column);
    // A threshold of 0 or less makes the whole map 255, outside the mask as well. With threshold
    // 30, grey 29 gives 0 and grey 30 gives 255 if it is inside. Such a pixel is at least 1, so a
    // maskValue above 0 means inside.
    return s.quantizerThreshold <= 0 ||
                   (working.pixels[k] >= s.quantizerThreshold &&
                    maskValue(working, s, column, row, static_cast<std::uint64_t>(working.width)) > 0)
               ? 255
               : 0;
}

int CameraCapture::maskValue(const GreyFrame& frame, const CameraSettings& s, std::int64_t x, std::int64_t y,
                             std::uint64_t rowWidth)
{
    const double px = static_cast<double>(x), py = static_cast<double>(y);
    // Older models go to the quadrilateral whatever fourCornerMask says; newer ones are tested
    // against eight points, made from the corners if need be.
    const bool inside = !s.newerModel ? insideQuadrilateral(s.cameraMask, px, py)
                        : s.fourCornerMask
                            ? CameraMaskGeometry::insideEightPoints(CameraMaskGeometry::cornersAsEightPoints(s.cameraMask), px, py)
                            : CameraMaskGeometry::insideEightPoints(s.cameraMask, px, py);
    // Negative coordinates are refused before the unsigned conversion below, which would turn them
    // into huge indices.
    if (!inside || x < 0 || y < 0)
        return 0;
    // rowWidth comes from the caller and may differ from the frame's width, so the index is
    // checked against the buffer. A black pixel inside also gives 0, so 0 does not prove that a
    // point is outside.
    const std::uint64_t k = static_cast<std::uint64_t>(y) * rowWidth + static_cast<std::uint64_t>(x);
    return k < frame.pixels.size() ? frame.pixels[k] : 0;
}

int CameraCapture::maskToRegtion(std::uint64_t x, std::uint64_t y, std::uint64_t rowWidth) const
{
    // The local pointer keeps this frame alive during the test even if a capture thread replaces
    // the image buffer.
    const auto frame = camera::imageBuffer();
    if (!frame || x > INT32_MAX || y > INT32_MAX)
        return 0;
    return maskValue(*frame, settings_(), static_cast<std::int64_t>(x), static_cast<std::int64_t>(y), rowWidth);
}

std::shared_ptr<const GreyFrame> CameraCapture::GetimageBuffer()
{
    // Also ends a wait in avTakeImage on another thread, as that loop watches the same flag.
    camera::takeOK = 1;
    return camera::imageBuffer();
}

QImage CameraCapture::videoimage(const GreyFrame& frame)
{
    // The converter gets a bare pointer with width and height, so a buffer that is too short is
    // turned into an empty image here.
    if (frame.pixels.size() < static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height))
        return {};
    return EventGeneratorVQ3::imageWithZanHIDBytes(frame.pixels.data(), frame.width, frame.height);
}

void CameraCapture::closePreview()
{
    {
        // A reopen under way finishes first and its device is then closed below. The hook runs
        // with this lock held, so it must not call closePreview itself.
        std::lock_guard reopen(reopenMutex_);
        if (camera::cameraOpen.load() == 0)
            return;
        // Leaves state 2 before the device goes away, so the continuous thread does not take the
        // absent still for a failure and open the camera again.
        camera::captureState = 1;
        closeDevice();
        camera::cameraOpen = 0;
        if (hooks_.previewClosed)
            hooks_.previewClosed(camera::previewTarget.load() != 0);
        camera::captureState = 0;
    }
    // The continuous capture sees the state at the end of its pass: the close returns once it
    // has ended (a close from the capture's own thread cannot wait for itself).
    std::thread continuous;
    {
        // Reached with reopenMutex_ released: the thread may be waiting for that mutex, and a join
        // that held it would deadlock.
        std::lock_guard lock(threadMutex_);
        if (continuous_.joinable() && continuous_.get_id() != std::this_thread::get_id())
            continuous.swap(continuous_);
    }
    if (continuous.joinable())
        continuous.join();
}

bool CameraCapture::continuousRunning() const
{
    std::lock_guard lock(threadMutex_);
    // The flag is used rather than joinable(), because a finished thread stays joinable until
    // someone joins it.
    return continuousRunning_;
}

void CameraCapture::startLiveImage()
{
    if (!currentDevice())
        return;
    // Must be set before the thread starts, which would otherwise end after one pass.
    camera::captureState = 2;
    startContinuous();
}

void CameraCapture::startContinuous()
{
    std::lock_guard lock(threadMutex_);
    // One continuous thread at a time: a running one sees the new state at the end of its pass.
    if (continuousRunning_ || stopping_.load())
        return;
    // A thread that has ended must be joined before the assignment below, which would terminate
    // the program on a joinable thread. Joining under the lock is possible here: the old thread
    // cleared continuousRunning_ under this mutex and takes no lock after it.
    if (continuous_.joinable())
        continuous_.join();
    continuousRunning_ = true;
    continuous_ = std::thread([this] { TakeImage(); });
}

void CameraCapture::TakeImage()
{
    {
        const CameraSettings s = settings_();
        const std::size_t n = static_cast<std::size_t>(std::max(s.sensorWidth, 0)) *
                              static_cast<std::size_t>(std::max(s.sensorHeight, 0));
        {
            std::lock_guard lock(frameMutex_);
            // Starts from a blank frame and map of the sensor size. Negative sizes become 0, as
            // they would turn into huge values in the unsigned product.
            working_ = GreyFrame(std::max(s.sensorWidth, 0), std::max(s.sensorHeight, 0));
            liveView_.assign(n, 0);
        }
        camera::setLiveViewMap(std::make_shared<camera::GreyMap>(n, 0));
    }
    for (;;) {
        // A pass whose still is not decoded in time counts as missed.
        camera::stillDone = 0;
        if (auto device = currentDevice())
            device->requestStill([this](const StillResult& r) { onContinuousStill(r); });
        // Sleeps the full period even when the still comes early, so the capture makes about two
        // passes a second.
        platform::sleepFor(kContinuousPeriod);
        // No still in time: open the camera again, unless the capture is being stopped (a
        // close waits for a reopen under way, and is not undone by one).
        if (camera::stillDone.load() == 0) {
            std::lock_guard reopen(reopenMutex_);
            // The state is read after the lock is taken, because a close may have changed it while
            // this thread waited.
            const bool running = camera::captureState.load() == 2 && !stopping_.load();
            // Variants 3 and 5 reopen with target 2, the preview window with target 0. In other
            // cases the next pass just asks the present device again.
            if (running && variantThreeOrFive(settings_()))
                setupAVCapture(2);
            else if (running && camera::previewWindowMode.load() == 1)
                setupAVCapture(0);
        }
        // State and flag are handled under the mutex that startContinuous uses. Callers set state
        // 2 before calling it, so a restart is either seen here or finds the flag cleared and
        // makes a new thread.
        std::lock_guard lock(threadMutex_);
        if (camera::captureState.load() != 2 || stopping_.load()) {
            continuousRunning_ = false;
            return;
        }
    }
}

} // namespace tessivane
