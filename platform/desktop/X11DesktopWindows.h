#pragma once
// DesktopWindows on X11, through Qt's xcb connection: XShape input regions, EWMH client
// messages to the root window and the compositing manager's selection.
#include "platform/desktop/WindowHintKeeper.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct xcb_connection_t;

namespace platform {

class X11DesktopWindows final : public WindowHintKeeper {
public:
    // Null when the Qt application does not run on xcb.
    static std::unique_ptr<X11DesktopWindows> open();

    std::string_view backendName() const override { return "X11"; }
    void raise(QWindow& window) override;
    void lower(QWindow& window) override;
    std::optional<bool> stackedBottomToTop(const std::vector<QWindow*>& windows) const override;
    std::optional<bool> compositingManagerRunning() const override;

protected:
    void applyHint(QWindow& window, WindowHint hint, bool on) override;
    bool appliesToHiddenWindows(WindowHint hint) const override { return hint == WindowHint::Fixed; }

private:
    X11DesktopWindows(xcb_connection_t* connection, std::uint32_t root, int screenNumber, bool hasShape);

    std::uint32_t atom(const std::string& name) const;
    void sendToRoot(std::uint32_t window, std::uint32_t type, std::uint32_t d0, std::uint32_t d1,
                    std::uint32_t d2) const;
    void setNetWmState(std::uint32_t window, bool on, const char* first, const char* second = nullptr) const;
    std::uint32_t currentDesktop() const;
    void setFixed(std::uint32_t window, bool on) const;

    xcb_connection_t* connection_;
    std::uint32_t root_;
    int screenNumber_;
    bool hasShape_;
    mutable std::map<std::string, std::uint32_t> atoms_;
};

} // namespace platform
