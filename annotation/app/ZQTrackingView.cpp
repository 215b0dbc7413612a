/*
 * Shows a framed, filled rectangle and forwards left-button drags to a callback.
 */
#include "annotation/app/ZQTrackingView.h"

#include <QMouseEvent>
#include <QPainter>

namespace quillray {

ZQTrackingView::ZQTrackingView(QWidget* parent) : QWidget(parent) {}

ZQTrackingView* ZQTrackingView::trackingView(Handler handler, QWidget* parent)
{
    // With a parent, Qt deletes the view along with it; without one, the caller must delete it.
    auto* view = new ZQTrackingView(parent);
    view->setHandler(std::move(handler));
    return view;
}

void ZQTrackingView::setFillColor(const platform::Color& color)
{
    if (color == fillColor_)
        return;
    fillColor_ = color;
    update();
}

void ZQTrackingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), fillColor_.toQColor());
    painter.setPen(QPen(Qt::black, 1.0));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel in, so the 1-wide line is not cut off at the widget's edge.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void ZQTrackingView::mouseMoveEvent(QMouseEvent* event)
{
    // Without mouse tracking a move arrives only while a button is held: a drag.
    if ((event->buttons() & Qt::LeftButton) && handler_)
        handler_(*event);
    else
        QWidget::mouseMoveEvent(event);
}

} // namespace quillray
