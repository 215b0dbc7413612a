/*
 * Paints a push button as its icon with the title on top, reading icon, title, enabled and pressed
 * state afresh at each paint.
 */
#include "setup/app/PictureButton.h"

#include <QPainter>

namespace tessivane {

PictureButton::PictureButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::paintEvent(QPaintEvent* event)
{
    if (icon().isNull()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The icon's first listed size counts as its natural size; an icon that lists none is asked
    // for a picture of the button's size.
    const QSize natural = icon().availableSizes().isEmpty() ? size() : icon().availableSizes().first();
    const QPixmap picture = icon().pixmap(natural, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    QRect area = rect();
    if (text().isEmpty()) {
        // A 64 x 64 picture in a 100 x 40 button becomes 40 x 40 with its corner at (30, 0).
        const QSize fitted = natural.scaled(size(), Qt::KeepAspectRatio);
        area = QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    }
    painter.drawPixmap(area, picture);
    if (isDown())
        painter.fillRect(area, QColor(0, 0, 0, 60));
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
}

} // namespace tessivane
