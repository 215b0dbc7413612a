#include "setup/calibration/CameraCapture.h"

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

constexpr int kGainRows = 64;
constexpr int kGainColumns = 128;

// x of the straight line through a and b at height y (a's x when the line is level).
double xAt(calib::CameraPx a, calib::CameraPx b, double y)
{
    return b.y == a.y ? a.x : a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
}
// y of the straight line through a and b at column x (a's y when the line is upright).
double yAt(calib::CameraPx a, calib::CameraPx b, double x)
{
    return b.x == a.x ? a.y : a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
}

// The eight-point test of the newer models: four quadrants split at M2.x and M4.y, each
// bounded by the mask's edges; comparisons inclusive.
bool insideEightPoints(const std::array<calib::CameraPx, 8>& m, double x, double y)
{
    const auto &m1 = m[0], &m2 = m[1], &m3 = m[2], &m4 = m[3], &m5 = m[4], &m6 = m[5], &m7 = m[6], &m8 = m[7];
    const double xL1 = xAt(m1, m8, y), yT1 = yAt(m1, m2, x), xR1 = xAt(m3, m4, y);
    const double yT2 = yAt(m2, m3, x), xR2 = xAt(m4, m5, y), xL2 = xAt(m8, m7, y);
    const double yB1 = y < std::min(m6.y, m5.y) || m5.x == m6.x
                           ? y
                           : std::max(m6.y, m5.y) - (x - m6.x) * std::abs(m5.y - m6.y) / (m5.x - m6.x);
    const double yB2 = y < std::min(m7.y, m6.y) || m6.x == m7.x
                           ? y
                           : std::min(m7.y, m6.y) + (x - m7.x) * std::abs(m6.y - m7.y) / (m6.x - m7.x);
    const double X = std::trunc(x), Y = std::trunc(y);
    return (X >= xL1 && Y >= yT1 && X <= m2.x && Y <= m4.y) || (X <= xR1 && X >= m2.x && Y >= yT2 && Y <= m4.y) ||
           (X <= xR2 && Y >= m4.y && X >= m2.x && Y <= yB1) || (X >= xL2 && Y >= m4.y && X <= m2.x && Y <= yB2);
}

// The quadrilateral of the older models: M1 top left, M2 top right, M3 bottom right, M4
// bottom left; the left edge is widened by 5 pixels.
bool insideQuadrilateral(const std::array<calib::CameraPx, 8>& m, double x, double y)
{
    const auto &m1 = m[0], &m2 = m[1], &m3 = m[2], &m4 = m[3];
    const double top = std::min(m1.y, m2.y);
    const double height = std::max(m3.y, m4.y) - top;
    if (!(y > top))
        return false;
    const double t = height > 0 ? (y - top) / height : 0;
    const double left = std::trunc(m1.x + (m4.x - m1.x) * t);
    const double right = std::trunc(m2.x + (m3.x - m2.x) * t);
    return y >= yAt(m1, m2, x) && x >= left - 5 && y <= yAt(m4, m3, x) && x < right;
}

} // namespace

CameraCapture::CameraCapture(std::function<CameraSettings()> settings) : settings_(std::move(settings)) {}

CameraCapture::~CameraCapture()
{
    stopping_ = true;
    std::thread continuous;
    {
        std::lock_guard lock(threadMutex_);
        continuous.swap(continuous_);
    }
    if (continuous.joinable())
        continuous.join();
    closeDevice();
}

void CameraCapture::setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

bool CameraCapture::variantThreeOrFive(const CameraSettings& s) const
{
    return s.hardwareVariant == 3 || s.hardwareVariant == 5;
}

std::optional<platform::CaptureDeviceInfo> CameraCapture::ZANCameraName() const
{
    const CameraSettings s = settings_();
    const auto devices = platform::Services::get<platform::CaptureDevices>().devices();
    for (const auto& entry : s.cameraNames) {
        if (entry.empty())
            continue;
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
    case 2:
        if (hardwareVariant == 3 || hardwareVariant == 5)
            return {PreviewView::CustomView, PreviewGravity::ResizeAspectFill};
        return {PreviewView::preview2View, PreviewGravity::Resize};
    default: return {PreviewView::preview2View, PreviewGravity::Aspect};
    }
}

std::shared_ptr<platform::CaptureDevice> CameraCapture::currentDevice() const
{
    std::lock_guard lock(deviceMutex_);
    return device_;
}

void CameraCapture::closeDevice()
{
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
    if (s.sensorWidth <= 0 || s.sensorHeight <= 0 || !device->open(s.sensorWidth, s.sensorHeight)) {
        platform::log::warning("camera \"" + info->name + "\" does not open at the sensor size " +
                               std::to_string(s.sensorWidth) + "x" + std::to_string(s.sensorHeight) + ": " +
                               device->lastError());
        return false;
    }
    device->setRemovalHandler([name = info->name] { platform::log::warning("camera \"" + name + "\" was removed"); });
    {
        std::lock_guard lock(deviceMutex_);
        device_ = std::move(device);
        selectedVideoDevice_ = info;
    }
    if (hooks_.previewAttached)
        hooks_.previewAttached(previewChoice(target, s.hardwareVariant));
    if (target == 2 && variantThreeOrFive(s))
        starttakePicture();
    return true;
}

bool CameraCapture::applicationDidFinishLaunching(int target)
{
    camera::sumImagedata_ = 0;
    camera::previewTarget = target;
    const bool open = setupAVCapture(target);
    camera::cameraOpen = open ? 1 : 0;
    if (open) {
        if (camera::previewWindowMode.load() == 1)
            starttakePicture();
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
    if (!previewWindow && open && !v35) {
        camera::takeOK = 0;
        takeExe();
        avTakeImage();
    }
    auto singlePass = [this] {
        platform::sleepFor(kStartWait);
        camera::takeOK = 0;
        camera::captureState = 1;
        startContinuous();
        avTakeImage();
    };
    if (open && v35)
        singlePass();
    if (open && previewWindow)
        singlePass();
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
    const auto taken = static_cast<signed char>(camera::takeOK.load());
    if (auto device = currentDevice())
        device->requestStill([this](const StillResult& r) { onSingleStill(r); });
    return taken;
}

void CameraCapture::avTakeImage()
{
    for (int i = 0; i < kStillPolls && camera::takeOK.load() != 1; ++i)
        platform::sleepFor(kStillPoll);
}

bool CameraCapture::sizeFits(const platform::RgbFrame& frame, const CameraSettings& s)
{
    if (frame.valid() && frame.width == s.sensorWidth && frame.height == s.sensorHeight)
        return true;
    if (!warnedSize_.exchange(true))
        platform::log::warning("camera: refused a still of " + std::to_string(frame.width) + "x" +
                               std::to_string(frame.height) + "; the sensor is " + std::to_string(s.sensorWidth) +
                               "x" + std::to_string(s.sensorHeight));
    return false;
}

std::uint32_t CameraCapture::gainAt(const CameraSettings& s, int row, int column)
{
    const int cellRow = row / 8;
    const int cellColumn = s.newerModel ? column / 8 : column / 10;
    if (cellRow >= kGainRows || cellColumn >= kGainColumns)
        return 0;
    const auto cell = static_cast<std::size_t>(cellRow * kGainColumns + cellColumn);
    return cell < s.gainTable.size() ? s.gainTable[cell] : 0;
}

void CameraCapture::onSingleStill(const StillResult& result)
{
    if (result.status != CaptureStatus::Ok || !result.still)
        return;
    const platform::CaptureStill& still = *result.still;
    // The still's JPEG goes to "message/345.tiff" for the support staff, as it always has; the
    // frame is decoded whatever that write does.
    if (!still.jpeg.empty()) {
        const std::string path = platform::Services::get<platform::Bundle>().writablePathForResource("345.tiff", {}, "message");
        const auto written = path.empty() ? platform::FileWriteResult{"no writable data folder"}
                                          : platform::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(still.jpeg.data()), still.jpeg.size()));
        if (!written.ok() && !warnedWrite_.exchange(true))
            platform::log::warning("camera: cannot write the still: " + written.error);
    }
    const CameraSettings s = settings_();
    if (!sizeFits(still.frame, s))
        return;
    auto frame = std::make_shared<GreyFrame>();
    camera::sumImagedata_ += platform::greyFromRgb(still.frame, *frame);

    if (camera::liveViewActive.load()) {
        const std::size_t n = frame->pixels.size();
        auto gainView = std::make_shared<camera::GreyMap>(n, 0);
        auto liveView = std::make_shared<camera::GreyMap>(n, 0);
        const bool offset = camera::gainOffsetOn.load() != 0;
        for (int i = 0; i < frame->height; ++i)
            for (int j = 0; j < frame->width; ++j) {
                const auto v = static_cast<std::uint64_t>(
                    maskValue(*frame, s, j, i, static_cast<std::uint64_t>(frame->width)));
                const std::uint64_t g = gainAt(s, i, j);
                const std::uint64_t weighted = g * v / 32;
                const std::size_t k = static_cast<std::size_t>(i) * static_cast<std::size_t>(frame->width) +
                                      static_cast<std::size_t>(j);
                (*gainView)[k] = static_cast<std::uint8_t>(weighted & 0xff);
                (*liveView)[k] = static_cast<std::uint8_t>(std::min<std::uint64_t>(weighted + (offset ? g : 0), 255));
            }
        camera::setGainViewMap(std::move(gainView));
        camera::setLiveViewMap(std::move(liveView));
    }
    {
        std::lock_guard lock(frameMutex_);
        working_ = *frame;
    }
    camera::setImageBuffer(std::move(frame));
    camera::takeOK = 1;
}

int CameraCapture::interleavedSourceRow(int destinationRow, int height)
{
    const int band = destinationRow / 8;
    const int k = destinationRow % 8;
    return k < 4 ? 4 * band + k : height / 2 + 4 * band + (k - 4);
}

void CameraCapture::onContinuousStill(const StillResult& result)
{
    camera::stillDone = 0;
    if (result.status != CaptureStatus::Ok || !result.still)
        return;
    const CameraSettings s = settings_();
    const platform::RgbFrame& rgb = result.still->frame;
    if (!sizeFits(rgb, s))
        return;
    const int w = rgb.width, h = rgb.height;
    auto grey = [&](int row, int column) {
        const std::uint8_t* p = rgb.pixels.data() + (static_cast<std::size_t>(row) * static_cast<std::size_t>(w) +
                                                     static_cast<std::size_t>(column)) * 3;
        return static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
    };
    std::shared_ptr<GreyFrame> published;
    std::shared_ptr<camera::GreyMap> liveView;
    {
        std::lock_guard lock(frameMutex_);
        if (working_.width != w || working_.height != h)
            working_ = GreyFrame(w, h);
        if (variantThreeOrFive(s)) {
            std::uint64_t sum = 0;
            for (int row = 0; row < h; ++row) {
                const int source = interleavedSourceRow(row, h);
                if (source >= h)
                    continue;
                std::uint8_t* d = working_.pixels.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(w);
                for (int column = 0; column < w; ++column) {
                    d[column] = grey(source, column);
                    sum += d[column];
                }
            }
            camera::sumImagedata_ += sum;
        } else {
            // Only the mask's bounding box, which comes from the device: clamped to the image.
            const auto& m = s.cameraMask;
            auto clampTo = [](double v, int limit) {
                return static_cast<int>(std::clamp(std::trunc(v), 0.0, static_cast<double>(limit)));
            };
            const int top = clampTo(std::min({m[0].y, m[1].y, m[2].y}), h);
            const int bottom = clampTo(std::max({m[4].y, m[5].y, m[6].y}), h);
            const int left = clampTo(std::min({m[0].x, m[6].x, m[7].x}), w);
            const int right = clampTo(std::max({m[2].x, m[3].x, m[4].x}), w);
            const bool live = s.newerModel && camera::captureState.load() == 2 && liveView_.size() ==
                              static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
            for (int row = top; row < bottom; ++row)
                for (int column = left; column < right; ++column) {
                    const std::size_t k = static_cast<std::size_t>(row) * static_cast<std::size_t>(w) +
                                          static_cast<std::size_t>(column);
                    working_.pixels[k] = grey(row, column);
                    if (live)
                        liveView_[k] = maskValue(working_, s, column, row, static_cast<std::uint64_t>(w)) >=
                                               s.quantizerThreshold
                                           ? 255
                                           : 0;
                }
            if (live)
                liveView = std::make_shared<camera::GreyMap>(liveView_);
        }
        published = std::make_shared<GreyFrame>(working_);
    }
    if (liveView)
        camera::setLiveViewMap(std::move(liveView));
    camera::setImageBuffer(published);
    if (variantThreeOrFive(s) && hooks_.frameShown)
        hooks_.frameShown(published);
    camera::stillDone = 1;
}

int CameraCapture::maskValue(const GreyFrame& frame, const CameraSettings& s, std::int64_t x, std::int64_t y,
                             std::uint64_t rowWidth)
{
    const double px = static_cast<double>(x), py = static_cast<double>(y);
    const bool inside = s.newerModel ? insideEightPoints(s.cameraMask, px, py) : insideQuadrilateral(s.cameraMask, px, py);
    if (!inside || x < 0 || y < 0)
        return 0;
    const std::uint64_t k = static_cast<std::uint64_t>(y) * rowWidth + static_cast<std::uint64_t>(x);
    return k < frame.pixels.size() ? frame.pixels[k] : 0;
}

int CameraCapture::maskToRegtion(std::uint64_t x, std::uint64_t y, std::uint64_t rowWidth) const
{
    const auto frame = camera::imageBuffer();
    if (!frame || x > INT32_MAX || y > INT32_MAX)
        return 0;
    return maskValue(*frame, settings_(), static_cast<std::int64_t>(x), static_cast<std::int64_t>(y), rowWidth);
}

std::shared_ptr<const GreyFrame> CameraCapture::GetimageBuffer()
{
    camera::takeOK = 1;
    return camera::imageBuffer();
}

QImage CameraCapture::videoimage(const GreyFrame& frame)
{
    if (frame.pixels.size() < static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height))
        return {};
    return EventGeneratorVQ3::imageWithZanHIDBytes(frame.pixels.data(), frame.width, frame.height);
}

void CameraCapture::closePreview()
{
    std::lock_guard reopen(reopenMutex_);
    if (camera::cameraOpen.load() == 0)
        return;
    camera::captureState = 1;
    closeDevice();
    camera::cameraOpen = 0;
    if (hooks_.previewClosed)
        hooks_.previewClosed(camera::previewTarget.load() != 0);
    camera::captureState = 0;
}

bool CameraCapture::continuousRunning() const
{
    std::lock_guard lock(threadMutex_);
    return continuousRunning_;
}

void CameraCapture::startContinuous()
{
    std::lock_guard lock(threadMutex_);
    // One continuous thread at a time: a running one sees the new state at the end of its pass.
    if (continuousRunning_ || stopping_.load())
        return;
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
        platform::sleepFor(kContinuousPeriod);
        // No still in time: open the camera again, unless the capture is being stopped (a
        // close waits for a reopen under way, and is not undone by one).
        if (camera::stillDone.load() == 0) {
            std::lock_guard reopen(reopenMutex_);
            const bool running = camera::captureState.load() == 2 && !stopping_.load();
            if (running && variantThreeOrFive(settings_()))
                setupAVCapture(2);
            else if (running && camera::previewWindowMode.load() == 1)
                setupAVCapture(0);
        }
        std::lock_guard lock(threadMutex_);
        if (camera::captureState.load() != 2 || stopping_.load()) {
            continuousRunning_ = false;
            return;
        }
    }
}

} // namespace tessivane
