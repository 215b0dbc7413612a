#pragma once
// Test backend of DesktopGeometry: a mouse position and screen list the test sets.
#include "platform/desktop/DesktopGeometry.h"

namespace platform::testing {

class FakeDesktopGeometry final : public DesktopGeometry {
public:
    FakeDesktopGeometry() = default;
    FakeDesktopGeometry(std::vector<QRect> screens, QPoint mouse = {}) : screens_(std::move(screens)), mouse_(mouse) {}

    QPoint mouseLocation() const override { return mouse_; }
    std::vector<QRect> screenFrames() const override
    {
        ++screenReads_;
        return screens_;
    }

    void setMouseLocation(QPoint mouse) { mouse_ = mouse; }
    void setScreenFrames(std::vector<QRect> screens) { screens_ = std::move(screens); }
    // How often the screen list was read.
    int screenReads() const { return screenReads_; }

private:
    std::vector<QRect> screens_;
    QPoint mouse_;
    mutable int screenReads_ = 0;
};

} // namespace platform::testing
