/*
 * Runs two preview loops on threads, one feeding pictures to the view and one searching the gain
 * map. Both poll the live flag and this object's stop flag, so clearing either kind of permission
 * ends them. The outline loop stores the mask geometry in the shared camera state, and the scan
 * loop reads it from there afresh on each pass.
 */
#include "setup/calibration/CameraMaskThreads.h"

#include "setup/device/EventGeneratorVQ3.h"

#include "platform/foundation/Sleeper.h"

#include <QPainter>
#include <QPainterPath>

namespace tessivane {

CameraMaskThreads::CameraMaskThreads(Inputs inputs, Hooks hooks) : inputs_(std::move(inputs)), hooks_(std::move(hooks))
{
}

CameraMaskThreads::~CameraMaskThreads()
{
    // Set before joining, so the loops end even while the live view is still active, and a later
    // start launches nothing.
    stopping_ = true;
    join();
}

void CameraMaskThreads::join()
{
    std::thread outline, scan;
    {
        std::lock_guard lock(mutex_);
        outline.swap(outline_);
        scan.swap(scan_);
    }
    // Joined outside the lock, because a loop can take several waits to notice that it should end.
    if (outline.joinable())
        outline.join();
    if (scan.joinable())
        scan.join();
}

void CameraMaskThreads::start(std::thread& slot, void (CameraMaskThreads::*body)())
{
    std::thread previous;
    {
        std::lock_guard lock(mutex_);
        previous.swap(slot);
    }
    if (previous.joinable())
        previous.join();
    // The flag is checked under the lock that join takes, so a thread launched just before
    // destruction is already in its slot for join to find.
    std::lock_guard lock(mutex_);
    if (!stopping_.load())
        slot = std::thread([this, body] { (this->*body)(); });
}

void CameraMaskThreads::drawMyRect() { start(outline_, &CameraMaskThreads::outlineLoop); }
void CameraMaskThreads::RunstandardImage() { start(scan_, &CameraMaskThreads::standardScanLoop); }

QImage CameraMaskThreads::outlineImage(const camera::MaskGeometry& geometry, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainterPath path;
    const auto& o = geometry.cameraMaskOutline;
    // Flips y into image rows: with height 480, an outline y of 470 lands on row 10.
    path.moveTo(o[0].x, height - o[0].y);
    for (std::size_t k = 1; k < o.size(); ++k)
        path.lineTo(o[k].x, height - o[k].y);
    path.closeSubpath();
    QPainter painter(&image);
    painter.setPen(QPen(QColor(0, 255, 0), 2));
    painter.drawPath(path);
    return image;
}

QImage CameraMaskThreads::liveImage(const camera::GreyMap& map, int width, int height)
{
    // Widened before multiplying, so a large sensor size cannot overflow int; a map with surplus
    // bytes is accepted.
    if (width <= 0 || height <= 0 || map.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return {};
    return EventGeneratorVQ3::imageWithZanHIDBytes(map.data(), width, height);
}

void CameraMaskThreads::outlineLoop()
{
    const MaskInput input = inputs_.mask();
    const camera::MaskGeometry geometry = CameraMaskGeometry::aTmask_valueArrey(input);
    if (hooks_.showMasks)
        hooks_.showMasks();
    auto live = [this] { return camera::liveViewActive.load() != 0 && !stopping_.load(); };
    // Until the continuous capture runs; a preview left before that ends the wait.
    while (camera::captureState.load() != 2 && live())
        platform::sleepFor(kCapturePoll);
    if (live() && hooks_.showOutline)
        hooks_.showOutline(outlineImage(geometry, input.width, input.height));
    // The live image is refreshed once for each still the capture publishes.
    std::uint64_t seen = 0;
    while (live()) {
        // Starting from 0, the first wait returns at once if any still was ever published. Several
        // stills arriving during one refresh give a single refresh with the newest map.
        const std::uint64_t now = camera::waitForFrame(seen, kFrameWait);
        // An unchanged number means the wait timed out, so only the live flag is looked at again.
        if (now == seen)
            continue;
        seen = now;
        const auto map = camera::liveViewMap();
        if (!map || !live())
            continue;
        QImage image = liveImage(*map, input.width, input.height);
        if (image.isNull())
            continue;
        ++liveImagesShown_;
        if (hooks_.showLiveImage)
            hooks_.showLiveImage(image);
    }
    // Negative sizes become 0 here, since converting them directly would ask for an enormous map.
    const std::size_t n = static_cast<std::size_t>(std::max(input.width, 0)) *
                          static_cast<std::size_t>(std::max(input.height, 0));
    // An all-black map replaces the last picture once the preview has ended.
    camera::setLiveViewMap(std::make_shared<camera::GreyMap>(n, 0));
    for (int i = 0; i < 5; ++i) {
        platform::sleepFor(kRawPointsPause);
        if (hooks_.rawPoints)
            hooks_.rawPoints(0);
    }
}

void CameraMaskThreads::standardScanLoop()
{
    platform::sleepFor(kScanStartWait);
    while (camera::liveViewActive.load() != 0 && !stopping_.load()) {
        auto results = camera::curtainTestResults();
        for (std::size_t c = 0; c < 9; ++c)
            results[c] = {0, 0};
        camera::setCurtainTestResults(results);
        // Pausing before the map check keeps the loop from spinning while no gain map exists.
        platform::sleepFor(kScanPause);
        const MaskInput input = inputs_.mask();
        const auto map = camera::gainViewMap();
        if (!map)
            continue;
        CameraMaskGeometry::standardScanPass(*map, input.width, input.height, camera::maskGeometry().regionCells,
                                             inputs_.threshold(), camera::standardScanCount, results);
        camera::setCurtainTestResults(results);
    }
}

} // namespace tessivane
