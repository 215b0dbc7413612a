/*
 * Lets the user drag out a rectangle and returns it from a blocking call. chooseArea shows the
 * window and runs a local event loop; press and move record two global points, and the release
 * turns them into an area cut to the screen. Release, Escape and closing all end in finish, which
 * accepts only the first outcome and whose signal stops the loop. Painting shifts the global
 * points back to window coordinates.
 */
#include "annotation/app/ScreenAreaChooser.h"

#include "platform/desktop/WindowStack.h"

#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace quillray {

ScreenAreaChooser::ScreenAreaChooser(const QRect& screenFrame)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , screenFrame_(screenFrame)
{
    // Needed for the part left unpainted in paintEvent to show the screen beneath.
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Quillray3 screen area"));
    setGeometry(screenFrame);
}

QRect ScreenAreaChooser::areaFromDrag(QPoint from, QPoint to)
{
    // The size is built from differences because a QRect made from two corner points counts both
    // end pixels. A drag from (30, 40) to (10, 50) gives origin (10, 40) and size 20 by 10.
    return QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                 QSize(std::abs(to.x() - from.x()), std::abs(to.y() - from.y())));
}

std::optional<QRect> ScreenAreaChooser::chooseArea(const QRect& screenFrame)
{
    if (screenFrame.isEmpty())
        return std::nullopt;
    ScreenAreaChooser chooser(screenFrame);
    platform::WindowStack& stack = platform::WindowStack::shared();
    stack.setLevel(chooser, platform::WindowLevel::Maximum);
    stack.orderFront(chooser);
    chooser.activateWindow();
    chooser.setFocus();
    chooser.grabKeyboard(); // Escape reaches the chooser whichever window has the focus
    // If the chooser has already finished, the signal has gone by and a loop started now would
    // never be told to quit.
    if (!chooser.isFinished()) {
        QEventLoop loop;
        connect(&chooser, &ScreenAreaChooser::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    chooser.releaseKeyboard();
    stack.orderOut(chooser);
    return chooser.chosenArea();
}

QPoint ScreenAreaChooser::globalPoint(const QMouseEvent& event) const
{
    // The chooser covers the screen frame: its own coordinates are offsets from that corner.
    return screenFrame_.topLeft() + event.position().toPoint();
}

QRect ScreenAreaChooser::localArea() const
{
    // Before the first press the area is empty, so the whole screen is dimmed.
    if (!from_)
        return QRect();
    return areaFromDrag(*from_, to_).translated(-screenFrame_.topLeft());
}

void ScreenAreaChooser::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = localArea();
    QRegion dimmed(rect());
    if (!area.isEmpty())
        dimmed -= QRegion(area);
    painter.setClipRegion(dimmed);
    painter.fillRect(rect(), QColor(0, 0, 0, 96));
    painter.setClipping(false);
    if (!area.isEmpty()) {
        painter.setPen(QPen(QColor(255, 255, 255), 1));
        // A one-pixel outline reaches one pixel past the rectangle to the right and below; the
        // adjustment keeps it inside the clear area.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
    }
}

void ScreenAreaChooser::mousePressEvent(QMouseEvent* event)
{
    if (finished_ || event->button() != Qt::LeftButton)
        return;
    from_ = globalPoint(*event);
    to_ = *from_;
    update();
}

void ScreenAreaChooser::mouseMoveEvent(QMouseEvent* event)
{
    if (finished_ || !from_)
        return;
    to_ = globalPoint(*event);
    update();
}

void ScreenAreaChooser::mouseReleaseEvent(QMouseEvent* event)
{
    if (finished_ || !from_ || event->button() != Qt::LeftButton)
        return;
    to_ = globalPoint(*event);
    const QRect area = areaFromDrag(*from_, to_) & screenFrame_;
    // A plain click, or a drag that is exactly horizontal or vertical, has zero width or height
    // and counts as cancelled.
    finish(area.isEmpty() ? std::nullopt : std::optional<QRect>(area));
}

void ScreenAreaChooser::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ScreenAreaChooser::closeEvent(QCloseEvent* event)
{
    finish(std::nullopt); // closed by the window manager: nothing chosen
    QWidget::closeEvent(event);
}

void ScreenAreaChooser::finish(std::optional<QRect> area)
{
    if (finished_)
        return;
    // The flag is set before hiding and signalling, so a close event arriving meanwhile cannot
    // overwrite the result. The area is stored before the signal because chooseArea reads it once
    // the loop ends.
    finished_ = true;
    area_ = area;
    hide();
    emit finished();
}

} // namespace quillray
