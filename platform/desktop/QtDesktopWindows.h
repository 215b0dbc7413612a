#pragma once
// DesktopWindows on any Qt platform without X11: click-through by Qt's input flag on the
// window; the window-manager states are only remembered.
#include "platform/desktop/WindowHintKeeper.h"

namespace platform {

class QtDesktopWindows final : public WindowHintKeeper {
public:
    std::string_view backendName() const override { return "Qt"; }
    void raise(QWindow& window) override;
    void lower(QWindow& window) override;
    std::optional<bool> compositingManagerRunning() const override { return std::nullopt; }

protected:
    void applyHint(QWindow& window, WindowHint hint, bool on) override;
};

} // namespace platform
