#pragma once
// Test backend of ScreenCapture: answers a picture of the requested size (filled with a colour
// the test picks, or a picture the test gives) or a failure, and records every request.
#include "platform/desktop/ScreenCapture.h"

#include <QColor>

#include <optional>
#include <vector>

namespace platform::testing {

class FakeScreenCapture final : public ScreenCapture {
public:
    struct Request {
        std::optional<int> screenIndex; // captureScreen
        QRect area;                     // the screen's frame, or the area asked for
    };

    // `screens`: the frames captureScreen knows, index 0 the main screen.
    explicit FakeScreenCapture(std::vector<QRect> screens = {QRect(0, 0, 1440, 900)});

    CaptureResult captureScreen(int screenIndex) override;
    CaptureResult captureArea(const QRect& area) override;

    void setScreens(std::vector<QRect> screens) { screens_ = std::move(screens); }
    void setFillColor(QColor color) { fill_ = color; }
    // The next captures answer this picture (whatever the size asked for).
    void setPicture(QImage picture) { picture_ = std::move(picture); }
    // The next captures fail with this message (empty: they succeed again).
    void setFailure(std::string error) { failure_ = std::move(error); }

    const std::vector<Request>& requests() const { return requests_; }

private:
    CaptureResult answer(const QRect& area);

    std::vector<QRect> screens_;
    QColor fill_ = QColor(10, 120, 200);
    QImage picture_;
    std::string failure_;
    std::vector<Request> requests_;
};

} // namespace platform::testing
