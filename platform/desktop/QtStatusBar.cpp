/*
 * Gives the program an icon that opens its menu, choosing the form when the item is made: a tray
 * icon if Qt reports a system tray at that moment, else a small window of its own. Both forms hold
 * the menu in a QPointer, so a destroyed menu reads as null and a click then opens nothing. An
 * existing item keeps its form even if a tray appears or goes away later.
 */
#include "platform/desktop/QtStatusBar.h"

#include "platform/desktop/DesktopWindows.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace platform {

TrayStatusItem::TrayStatusItem()
{
    // A left click opens the menu as well as the context click does.
    QObject::connect(&tray_, &QSystemTrayIcon::activated, &tray_, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is the plain click; the context click is left to setContextMenu, so one click
        // does not open the menu twice.
        if (reason == QSystemTrayIcon::Trigger && menu_)
            menu_->popup(QCursor::pos());
    });
}

// The item goes into the tray with its first icon: shown without one, it would be an empty
// place in the tray (and a warning).
void TrayStatusItem::setIcon(const QIcon& icon)
{
    tray_.setIcon(icon);
    if (!tray_.isVisible())
        tray_.show();
}

void TrayStatusItem::setToolTip(const QString& text) { tray_.setToolTip(text); }

void TrayStatusItem::setMenu(QMenu* menu)
{
    menu_ = menu;
    tray_.setContextMenu(menu);
}

StandInStatusWindow::StandInStatusWindow()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(side, side);
    placeAtCorner();
    // The window is still hidden, so this only records the level; the restack comes with
    // orderFront in StandInStatusItem's constructor.
    WindowStack::shared().setLevel(*this, WindowLevel::Cursor);
    winId(); // the native window exists from now on, so its hints can be given
    if (QWindow* handle = windowHandle()) {
        DesktopWindows& windows = Services::get<DesktopWindows>();
        windows.setHint(*handle, WindowHint::Above, true);
        windows.setHint(*handle, WindowHint::Sticky, true);
        windows.setHint(*handle, WindowHint::SkipTaskbar, true);
    }
}

void StandInStatusWindow::setIcon(const QIcon& icon)
{
    icon_ = icon;
    update();
}

void StandInStatusWindow::placeAtCorner()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // QRect::right() and bottom() name the last pixel inside, hence the + 1. An area of 1920x1040
    // at 0,0 gives 1919 - 32 - 8 + 1 = 1880 and 1000, leaving 8 pixels free on both sides.
    move(area.right() - side - 8 + 1, area.bottom() - side - 8 + 1);
}

void StandInStatusWindow::openMenu()
{
    // The menu's top goes its own height above the window, so its lower edge meets the window's
    // top: for a window at y 1000, a menu 200 high starts at 800.
    if (menu_)
        menu_->popup(mapToGlobal(QPoint(0, -menu_->sizeHint().height())));
}

void StandInStatusWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(40, 40, 40));
    painter.setPen(QColor(200, 200, 200));
    // The outline covers one pixel more than the rectangle's width and height; without the
    // adjustment its right and bottom edges would fall outside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (!icon_.isNull())
        icon_.paint(&painter, rect().adjusted(4, 4, -4, -4));
}

void StandInStatusWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        openMenu();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

StandInStatusItem::StandInStatusItem() { WindowStack::shared().orderFront(window_); }

namespace {

class QtStatusBar final : public StatusBar {
public:
    std::unique_ptr<StatusItem> makeStatusItem() override
    {
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            log::info("Status item: in the system tray");
            return std::make_unique<TrayStatusItem>();
        }
        log::info("Status item: the desktop has no system tray; a small window at the bottom right opens the menu");
        return std::make_unique<StandInStatusItem>();
    }
};

} // namespace

std::unique_ptr<StatusBar> StatusBar::makeDefault() { return std::make_unique<QtStatusBar>(); }

} // namespace platform
