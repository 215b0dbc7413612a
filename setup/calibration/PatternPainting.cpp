/*
 * Paints the shape lists with Qt and lays the hint line over plain fields. On each paint event the
 * view runs its pass, which also makes that pass's writes, paints the shapes with y flipped, and
 * then, if it carries hints, checks whether the result is a plain field. The hint is drawn in
 * ordinary widget coordinates, after the flip has been undone.
 */
#include "setup/calibration/PatternPainting.h"

#include "setup/calibration/AutoFormState.h"
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessivane::calib {

void paintPattern(QPainter& painter, const std::vector<PatternShape>& shapes, double height)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes' y runs upwards from the bottom edge.
    painter.translate(0, height);
    // Together with the translation this maps y to height - y: in a view 800 high, y = 0 lands at
    // 800 and y = 800 at 0. The restore at the end matters, since the hint's text would otherwise
    // come out upside down.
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
            // An empty path has no first point to start from.
            if (s.path.empty())
                break;
            QPainterPath path(QPointF(s.path.front().x, s.path.front().y));
            for (std::size_t i = 1; i < s.path.size(); ++i)
                path.lineTo(s.path[i].x, s.path[i].y);
            QPen pen(colour, s.lineWidth);
            // Mitred joins keep the frame's corners square; Qt's default join would bevel them.
            pen.setJoinStyle(Qt::MiterJoin);
            painter.strokePath(path, pen);
            break;
        }
        }
    }
    painter.restore();
}

std::optional<float> plainFieldGrey(const std::vector<PatternShape>& shapes, double w, double h)
{
    if (shapes.empty())
        return std::nullopt;
    for (const PatternShape& s : shapes)
        if (s.kind != PatternShape::Kind::FillRect || s.rect.x > 0 || s.rect.y > 0 || s.rect.x + s.rect.width < w
            || s.rect.y + s.rect.height < h)
            return std::nullopt;
    // Every shape covers the whole view, so only the last one painted is visible.
    const platform::Color& c = shapes.back().colour;
    return (c.r + c.g + c.b) / 3.0f;
}

int hintPixelSize(double height, int sensorHeight)
{
    constexpr int kSmallest = 10, kLargest = 14;
    // Also keeps the division below from dividing by zero.
    if (sensorHeight <= 0)
        return kSmallest;
    // The screen rows the left-out camera rows cover at least, less two for the blur of the
    // camera's sampling; a line of text is some 1.25 times its pixel size high.
    const double rows = kHintCameraRows / 0.7 * height / sensorHeight - 2;
    // For height 800 and 540 sensor rows, rows is about 14.9, and (14.9 - 1) / 1.25 truncates to
    // 11 pixels.
    return std::clamp(static_cast<int>((rows - kHintMargin) / 1.25), kSmallest, kLargest);
}

// With 1280 x 800 and 540 sensor rows the font is 11 pixels, the line ceil(13.75) = 14 high and
// the rectangle 320 wide at (480, 785).
QRect hintRect(double w, double h, int sensorHeight)
{
    const int lineHeight = static_cast<int>(std::ceil(hintPixelSize(h, sensorHeight) * 1.25));
    const int width = static_cast<int>(w / 4);
    return QRect(static_cast<int>((w - width) / 2), static_cast<int>(h) - kHintMargin - lineHeight, width, lineHeight);
}

void paintHint(QPainter& painter, const QString& text, double w, double h, int sensorHeight, float fieldGrey)
{
    if (text.isEmpty() || w <= 0 || h <= 0)
        return;
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(hintPixelSize(h, sensorHeight));
    painter.setFont(font);
    // On white this gives 0.4, on a field of 0.3 it gives 0.12, and on black 0.6.
    const float grey = fieldGrey >= 0.25f ? fieldGrey * 0.4f : 0.6f;
    painter.setPen(QColor::fromRgbF(grey, grey, grey));
    const QRect r = hintRect(w, h, sensorHeight);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, r.width());
    painter.drawText(r, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, shown);
    painter.restore();
}

PatternView::PatternView(EventGeneratorVQ3* link, Pass pass, const char* name, bool withHint)
    : link_(link), pass_(pass), withHint_(withHint)
{
    setObjectName(name);
    // Qt does not clear the background first, so the pass has to cover the whole view, as both
    // patterns do with their black first shape.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PatternView::paintEvent(QPaintEvent*)
{
    EventGeneratorVQ3& link = link_ ? *link_ : EventGeneratorVQ3::sharedEventGeneratorVQ3();
    QPainter painter(this);
    const std::vector<PatternShape> shapes = pass_(link, width(), height());
    paintPattern(painter, shapes, height());
    if (!withHint_)
        return;
    const auto field = plainFieldGrey(shapes, width(), height());
    // The link is asked for its text only when the field is plain and a form runs. A hint that is
    // not empty therefore implies that field has a value, which the dereference below relies on.
    const QString hint = field && autoFormsRunning.load() > 0 ? QString::fromStdString(link.EInfoage()).trimmed() : QString();
    patternHintShown = !hint.isEmpty();
    if (!hint.isEmpty())
        paintHint(painter, hint, width(), height(), link::device.sensorHeight.load(), *field);
}

} // namespace tessivane::calib
