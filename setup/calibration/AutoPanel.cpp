/*
 * Hosts one owned view in a frameless window that stays on top, and holds the keyboard from the
 * moment it is made key until it is hidden. Showing and ordering out both go through the shared
 * window stack. Escape is the one key with an effect: it ends the display through the link and the
 * link's controller.
 */
#include "setup/calibration/AutoPanel.h"

#include "setup/calibration/PatternState.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "platform/desktop/WindowStack.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

namespace tessivane {

AutoPanel::AutoPanel(const QRect& contentRect, EventGeneratorVQ3* link)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      link_(link), contentRect_(contentRect)
{
    setObjectName("AutoPanel");
    setWindowTitle("AutoPanel");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    setBackgroundColour(Qt::white);
    setGeometry(contentRect);
}

EventGeneratorVQ3& AutoPanel::link() const { return link_ ? *link_ : EventGeneratorVQ3::sharedEventGeneratorVQ3(); }

void AutoPanel::setBackgroundColour(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

void AutoPanel::setContentView(QWidget* view)
{
    // Without this return, passing the current view again would delete it and then use it.
    if (view == contentView_)
        return;
    delete contentView_;
    contentView_ = view;
    if (view) {
        view->setParent(this);
        view->setFocusPolicy(Qt::NoFocus);
        view->setGeometry(rect());
        // Qt keeps a child added to a visible parent hidden until it is shown; in a hidden panel
        // it appears with the panel.
        if (isVisible())
            view->show();
    }
}

void AutoPanel::resizeEvent(QResizeEvent* event)
{
    if (contentView_)
        contentView_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

void AutoPanel::makeKeyAndOrderFront()
{
    setGeometry(contentRect_);
    // Asking for the id creates the native window, so windowHandle() has one to give and the
    // screen can be chosen before showing.
    winId();
    QScreen* fullScreenOf = nullptr;
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->geometry() == contentRect_)
            fullScreenOf = screen;
    if (QWindow* handle = windowHandle(); handle && fullScreenOf)
        handle->setScreen(fullScreenOf);
    auto& stack = platform::WindowStack::shared();
    stack.setLevel(*this, platform::WindowLevel::Cursor);
    if (fullScreenOf)
        showFullScreen();
    stack.orderFront(*this);
    raise();
    activateWindow();
    setFocus();
    grabKeyboard();
}

void AutoPanel::orderOut()
{
    if (isVisible())
        platform::WindowStack::shared().orderOut(*this);
}

void AutoPanel::hideEvent(QHideEvent* event)
{
    // Released here rather than in orderOut, so the grab also ends when the panel is hidden some
    // other way.
    releaseKeyboard();
    QWidget::hideEvent(event);
}

void AutoPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        escape();
    event->accept();
}

void AutoPanel::escape()
{
    EventGeneratorVQ3& l = link();
    l.closeTouchPriview(0);
    auto controller = l.VornDelegate();
    if (controller)
        controller->offTouchAreaWindows();
    // The class also serves the touch-area editor, so the release runs only when this is the
    // registered pattern panel.
    if (calib::patternWindows().patternPanel == this)
        l.Touchwindowrelease();
    if (controller)
        controller->Win_deminiaturize();
}

} // namespace tessivane
