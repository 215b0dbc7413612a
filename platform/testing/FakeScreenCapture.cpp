/*
 * Both captures record the request first, then refuse an unknown screen or an empty area, and
 * leave the rest to answer(), which prefers a set failure, then the given picture, then a filled
 * image.
 */
#include "platform/testing/FakeScreenCapture.h"

namespace platform::testing {

FakeScreenCapture::FakeScreenCapture(std::vector<QRect> screens) : screens_(std::move(screens)) {}

CaptureResult FakeScreenCapture::captureScreen(int screenIndex)
{
    // The sign is tested before the cast, because -1 would turn into a huge index.
    const bool known = screenIndex >= 0 && static_cast<std::size_t>(screenIndex) < screens_.size();
    const QRect frame = known ? screens_[static_cast<std::size_t>(screenIndex)] : QRect();
    requests_.push_back({screenIndex, frame});
    if (!known)
        return CaptureResult::failure("there is no screen " + std::to_string(screenIndex));
    return answer(frame);
}

CaptureResult FakeScreenCapture::captureArea(const QRect& area)
{
    requests_.push_back({std::nullopt, area});
    if (area.isEmpty())
        return CaptureResult::failure("the area to capture is empty");
    return answer(area);
}

CaptureResult FakeScreenCapture::answer(const QRect& area)
{
    if (!failure_.empty())
        return CaptureResult::failure(failure_);
    if (!picture_.isNull())
        return {picture_, {}};
    // One pixel per unit of the area: a 1440 by 900 frame gives a 1440 by 900 picture.
    QImage image(area.size(), QImage::Format_ARGB32);
    image.fill(fill_);
    return {std::move(image), {}};
}

} // namespace platform::testing
