/*
 * Sets up a frameless widget once, in the constructor, and afterwards changes only state that
 * needs no new native window. What is painted follows from opaque_ and backgroundColor_, stacking
 * and visibility are handed to the shared WindowStack, and click-through goes to the platform
 * layer. Setters that change the painting schedule a repaint. Changes that bear on input call the
 * observer, which gets no arguments and so has to read the new state back from the window.
 */
#include "annotation/app/OverlayWindow.h"

#include "platform/desktop/DesktopWindows.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Services.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

namespace quillray {

OverlayWindow::OverlayWindow()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                           Qt::NoDropShadowWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    // Translucency has to be asked for before winId() below creates the native window, because the
    // alpha channel of its surface is settled then.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(false);
    setObjectName("QuillrayOverlay");
    setWindowTitle("Quillray3 overlay");
    // The native window exists from now on, so hints and the input shape have a window to go
    // to before the first show.
    winId();
    if (QWindow* handle = windowHandle()) {
        auto& windows = platform::Services::get<platform::DesktopWindows>();
        windows.setHint(*handle, platform::WindowHint::Sticky, true);
        windows.setHint(*handle, platform::WindowHint::SkipTaskbar, true);
        windows.setHint(*handle, platform::WindowHint::Fixed, true);
    }
}

OverlayWindow::~OverlayWindow() = default;

void OverlayWindow::setOpaque(bool opaque)
{
    if (opaque_ == opaque)
        return;
    opaque_ = opaque;
    update();
}

void OverlayWindow::setBackgroundColor(const platform::Color& color)
{
    if (backgroundColor_ == color)
        return;
    backgroundColor_ = color;
    update();
}

platform::WindowLevel OverlayWindow::level() const
{
    return platform::WindowStack::shared().level(*this);
}

void OverlayWindow::setLevel(platform::WindowLevel level)
{
    platform::WindowStack::shared().setLevel(*this, level);
}

void OverlayWindow::setIgnoresMouseEvents(bool ignores)
{
    // The new flag is stored before the observer runs, so an observer calling ignoresMouseEvents()
    // sees it. The platform call is made even for an unchanged value, the observer's only for a
    // real change.
    const bool changed = ignoresMouseEvents_ != ignores;
    ignoresMouseEvents_ = ignores;
    if (QWindow* handle = windowHandle())
        platform::setClickThrough(*handle, ignores);
    if (changed && inputStateObserver_)
        inputStateObserver_();
}

bool OverlayWindow::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Show:
    case QEvent::Hide:
        if (inputStateObserver_)
            inputStateObserver_();
        break;
    default:
        break;
    }
    return handled;
}

void OverlayWindow::setFrame(const QRect& frame)
{
    if (geometry() != frame)
        setGeometry(frame);
}

void OverlayWindow::orderFront()
{
    platform::WindowStack::shared().orderFront(*this);
}

void OverlayWindow::orderOut()
{
    platform::WindowStack::shared().orderOut(*this);
}

void OverlayWindow::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Source mode replaces pixels instead of blending, so a fill with alpha 0 really clears the
    // area; with the default source-over mode such a fill would change nothing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // Transparent unless opaque; an opaque window shows its colour without letting the
    // desktop through, whatever alpha the colour has.
    QColor fill = opaque_ ? backgroundColor_.toQColor() : QColor(0, 0, 0, 0);
    if (opaque_)
        fill.setAlphaF(1.0);
    painter.fillRect(event->rect(), fill);
}

} // namespace quillray
