/*
 * Paints a checkable button by hand in three layers: the background, then the icon or title, then
 * the yellow mark of the on state, which so lies over the content. The pressed, checked and
 * enabled states are read from the base class at each paint; the border flag is the one piece of
 * state kept here.
 */
#include "annotation/app/UWButtonCell.h"

#include <QPainter>
#include <QPainterPath>

namespace quillray {

UWButtonCell::UWButtonCell(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
}

void UWButtonCell::setBordered(bool bordered)
{
    if (bordered_ == bordered)
        return;
    bordered_ = bordered;
    update();
}

QSize UWButtonCell::sizeHint() const
{
    // An icon wins over the title, as in painting. A 16 x 16 icon gives 28 x 28, which the minimum
    // below raises to 32 x 32; a 24 x 24 icon gives 36 x 36.
    QSize size = iconSize() + QSize(12, 12);
    if (icon().isNull()) {
        const QString title = text().isEmpty() ? QStringLiteral("00") : text();
        size = fontMetrics().size(Qt::TextSingleLine, title) + QSize(16, 12);
    }
    return size.expandedTo(QSize(32, 32));
}

void UWButtonCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF frame = rect();
    // A bordered cell shows a press by a darker face; a flat one has no face, so a faint white
    // veil shows it.
    if (bordered_) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QColor face = palette().color(QPalette::Button);
        if (isDown())
            face = face.darker(120);
        painter.setPen(QPen(palette().color(QPalette::Mid), 1.0));
        painter.setBrush(face);
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.restore();
    } else if (isDown()) {
        painter.fillRect(frame, QColor(255, 255, 255, 40));
    }

    if (!icon().isNull()) {
        const QSize size = iconSize();
        const QRect target(QPoint(0, 0), size);
        // Shifts the icon's rectangle by the distance between the two centres: in a 32 x 32 cell a
        // 16 x 16 icon lands at 8, 8.
        const QRect placed = target.translated(rect().center() - target.center());
        icon().paint(&painter, placed, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    } else if (!text().isEmpty()) {
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

    if (isChecked()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor(255, 255, 0), kMarkWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(kMarkInset, kMarkInset, -kMarkInset, -kMarkInset),
                                kMarkRadius, kMarkRadius);
        painter.restore();
    }
}

} // namespace quillray
