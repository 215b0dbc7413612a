#include "setup/app/SetupWindow.h"

#include "setup/app/PanelLayout.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QPainter>

namespace tessivane {

SetupWindow::SetupWindow(const QString& outletName, QSize size)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(outletName);
    setWindowTitle(outletName);
    resize(size);
}

bool SetupWindow::place(const QString& outletName, const platform::Rect& frame)
{
    auto* child = findChild<QWidget*>(outletName);
    if (!child)
        return false;
    const QRect rect = panel::widgetRect(frame, float(height()));
    child->setGeometry(rect);
    // A picture button shows its picture at the frame's size; one with a title too keeps
    // room for the title.
    if (auto* button = qobject_cast<QAbstractButton*>(child); button && !button->icon().isNull())
        button->setIconSize(button->text().isEmpty() ? rect.size() : QSize(rect.height() - 8, rect.height() - 8));
    return true;
}

void SetupWindow::placeFixedControls()
{
    const std::string window = objectName().toStdString();
    for (const panel::FixedFrame& f : panel::fixedFrames())
        if (f.window == window)
            place(QString::fromUtf8(f.control.data(), qsizetype(f.control.size())), f.frame);
}

void SetupWindow::setBackgroundColour(std::optional<QColor> colour)
{
    background_ = colour;
    // A colour that is not opaque needs the window's own alpha channel.
    setAttribute(Qt::WA_TranslucentBackground, colour && colour->alpha() < 255);
    update();
}

void SetupWindow::paintEvent(QPaintEvent* event)
{
    if (background_) {
        QPainter painter(this);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), *background_);
    }
    QWidget::paintEvent(event);
}

void SetupWindow::mousePressEvent(QMouseEvent* event)
{
    if (movable_ && event->button() == Qt::LeftButton) {
        dragOffset_ = event->position().toPoint();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SetupWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (dragOffset_ && (event->buttons() & Qt::LeftButton)) {
        // The point grabbed stays under the mouse.
        move(pos() + event->position().toPoint() - *dragOffset_);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void SetupWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragOffset_ && event->button() == Qt::LeftButton) {
        dragOffset_.reset();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace tessivane
