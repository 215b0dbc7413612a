#include "setup/calibration/PatternPainting.h"

#include "setup/device/EventGeneratorVQ3.h"

#include <QPainter>
#include <QPainterPath>

namespace tessivane::calib {

void paintPattern(QPainter& painter, const std::vector<PatternShape>& shapes, double height)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes' y runs upwards from the bottom edge.
    painter.translate(0, height);
    painter.scale(1, -1);
    for (const PatternShape& s : shapes) {
        const QColor colour = s.colour.toQColor();
        const QRectF r(s.rect.x, s.rect.y, s.rect.width, s.rect.height);
        switch (s.kind) {
        case PatternShape::Kind::FillRect:
            painter.fillRect(r, colour);
            break;
        case PatternShape::Kind::FillOval: {
            QPainterPath path;
            path.addEllipse(r);
            painter.fillPath(path, colour);
            break;
        }
        case PatternShape::Kind::StrokePath: {
            if (s.path.empty())
                break;
            QPainterPath path(QPointF(s.path.front().x, s.path.front().y));
            for (std::size_t i = 1; i < s.path.size(); ++i)
                path.lineTo(s.path[i].x, s.path[i].y);
            QPen pen(colour, s.lineWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            painter.strokePath(path, pen);
            break;
        }
        }
    }
    painter.restore();
}

PatternView::PatternView(EventGeneratorVQ3* link, Pass pass, const char* name) : link_(link), pass_(pass)
{
    setObjectName(name);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PatternView::paintEvent(QPaintEvent*)
{
    EventGeneratorVQ3& link = link_ ? *link_ : EventGeneratorVQ3::sharedEventGeneratorVQ3();
    QPainter painter(this);
    paintPattern(painter, pass_(link, width(), height()), height());
}

} // namespace tessivane::calib
