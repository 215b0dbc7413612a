#pragma once
// The program's one colour panel: a non-modal colour chooser window, shared by everything that
// picks a colour. When the user picks a colour, the local notification centre gets
// "NSColorPanelColorDidChangeNotification" with the panel as its sender; setting the colour
// from code does not post.
//
// Main thread only. The window is made on first use of shared() and lives as long as the
// program.
#include "platform/desktop/WindowLevel.h"
#include "platform/geometry/Color.h"

#include <QPoint>
#include <QRect>

class QColorDialog;
class QWindow;
class QWidget;

namespace platform {

class ColorPanel {
public:
    static constexpr const char* kColorDidChangeNotification = "NSColorPanelColorDidChangeNotification";

    ColorPanel();
    ~ColorPanel();
    ColorPanel(const ColorPanel&) = delete;
    ColorPanel& operator=(const ColorPanel&) = delete;

    static ColorPanel& shared();

    Color color() const { return color_; }
    // Shows the colour in the panel without posting the notification.
    void setColor(const Color& color);

    // The panel's window, for placement.
    QWidget& window();
    // Where the panel is on the screen, with the window manager's frame once it has one; the
    // panel has its own size from the start, before it is first shown.
    QRect frame() const;
    void setFrameOrigin(const QPoint& topLeft);

    // Levels go through the program's WindowStack.
    void setLevel(WindowLevel level);
    // The window the panel belongs to: window managers keep the panel above it (the program's
    // overlay, which lies above ordinary windows). Null: none.
    void setTransientParent(QWindow* parent);
    void orderFront();
    void orderOut();
    bool isVisible() const;

    // The panel stays up when the program is not active (Qt tool windows do anyway).
    void setHidesOnDeactivate(bool hides) { hidesOnDeactivate_ = hides; }
    bool hidesOnDeactivate() const { return hidesOnDeactivate_; }
    // Window state restoration does not exist here: nothing to turn off.
    void setRestorable(bool) {}

    // As if the user picked the colour in the panel (tests; also what the chooser itself does).
    void simulatePick(const Color& color);

private:
    // The height left for the window manager's title bar before the panel first shows.
    static constexpr int titleBarAllowance = 30;

    void picked(const Color& color);

    QColorDialog* dialog_;
    Color color_ = Color::white();
    bool settingFromCode_ = false;
    bool hidesOnDeactivate_ = false;
};

} // namespace platform
