#pragma once
// OverlayWindow: the program's transparent full-screen window. A frameless top-level widget
// with a translucent background whose one child is the canvas editor; the desktop shows
// through wherever nothing is drawn (a compositing manager is needed for that). The window's
// Qt flags are set once, at construction: click-through, the level and the desktop hints go
// through the platform layer, which never re-creates or hides the window.
//
// The overlay never takes the keyboard focus (the window beneath keeps it, so posted page keys
// reach it), and the window manager may neither move nor resize it.
#include "platform/desktop/WindowLevel.h"
#include "platform/geometry/Color.h"

#include <QRect>
#include <QWidget>

#include <functional>

namespace quillray {

class OverlayWindow : public QWidget {
public:
    OverlayWindow();
    ~OverlayWindow() override;

    // Opaque: the background colour fills the window; else only what the editor draws shows.
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque);
    const platform::Color& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const platform::Color& color);
    // Top-level windows here draw no shadow of their own; kept for the callers' symmetry.
    void setHasShadow(bool) {}

    platform::WindowLevel level() const;
    void setLevel(platform::WindowLevel level);

    // Mouse events pass through the window to what lies beneath it.
    bool ignoresMouseEvents() const { return ignoresMouseEvents_; }
    void setIgnoresMouseEvents(bool ignores);

    // Global coordinates (y down), as the desktop's screen frames are given.
    QRect frame() const { return geometry(); }
    void setFrame(const QRect& frame);

    // Shows the window above the others of its level / hides it (through the window stack).
    void orderFront();
    void orderOut();

    // Called whenever what decides the overlay's input may have changed: the pointer entered
    // or left it, it was shown or hidden, or it began or stopped letting mouse events through.
    void setInputStateObserver(std::function<void()> observer) { inputStateObserver_ = std::move(observer); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool opaque_ = false;
    platform::Color backgroundColor_ = platform::Color::clear();
    bool ignoresMouseEvents_ = false;
    std::function<void()> inputStateObserver_;
};

} // namespace quillray
