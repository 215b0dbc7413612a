#pragma once
// The program's one colour panel: a non-modal colour chooser window, shared by everything that
// picks a colour. When the user picks a colour, the local notification centre gets
// "NSColorPanelColorDidChangeNotification" with the panel as its sender; setting the colour
// from code does not post.
//
// Main thread only. The panel is made on first use of shared() and lives as long as the
// program; its window, which takes a while to build, is made only when it is first needed
// (shown, or asked for): until then the panel keeps the colour, place, level and owner window
// it is given and hands them over when the window is made.
#include "platform/desktop/WindowLevel.h"
#include "platform/geometry/Color.h"

#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWindow>

#include <optional>

class QColorDialog;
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

    // The panel's window (made now if it is not yet).
    QWidget& window();
    // Whether the window has been made.
    bool hasWindow() const { return dialog_ != nullptr; }
    // Where the panel is on the screen, with the window manager's frame once it has one; the
    // panel has its own size from the start, before it is first shown or even made.
    QRect frame() const;
    // The size the window is made at: the chooser with the panel's options laid out in the
    // program's style, known without making it.
    static QSize windowSize();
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
    QColorDialog& dialog();
    // The frame the window system gives a window of the panel's kind once it exists and before
    // it first shows (none on X11 until the window manager frames it), asked once of a bare
    // window of that kind, which is quick to make.
    static QMargins unshownFrameMargins();

    QColorDialog* dialog_ = nullptr;
    // Kept for the window until it is made.
    QPoint origin_;
    std::optional<WindowLevel> level_;
    QPointer<QWindow> transientParent_;
    bool ownerGiven_ = false;   // the window exists from then on
    Color color_ = Color::white();
    bool settingFromCode_ = false;
    bool hidesOnDeactivate_ = false;
};

} // namespace platform
