#include "setup/calibration/KVLCalibrationTarget.h"

#include <QIcon>
#include <QPainter>

namespace tessivane {

KVLCalibrationTarget::KVLCalibrationTarget(unsigned bezelStyle, QWidget* parent)
    : QPushButton(parent), bezelStyle_(bezelStyle)
{
    setObjectName("calibrationTarget");
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 20, 20);
}

void KVLCalibrationTarget::setBezelStyle(unsigned style)
{
    bezelStyle_ = style;
    update();
}

void KVLCalibrationTarget::setBackgroundColor(const QColor& colour)
{
    backgroundColor_ = colour;
    update();
}

void KVLCalibrationTarget::setImage(const QPixmap& image)
{
    QIcon icon;
    icon.addPixmap(image, QIcon::Normal);
    icon.addPixmap(image, QIcon::Disabled);
    setIcon(icon);
    setIconSize(image.size());
}

void KVLCalibrationTarget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (bezelStyle_ != 0) {
        // Only the picture, at its own size and centred: the centre the user taps is the
        // target's point, whatever state a style would draw around it (hover, pressed).
        const QList<QSize> sizes = icon().availableSizes(QIcon::Disabled);
        if (sizes.isEmpty())
            return;
        const QPixmap picture = icon().pixmap(sizes.first(), QIcon::Disabled);
        const QSize s = picture.size() / picture.devicePixelRatio();
        painter.drawPixmap(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), picture);
        return;
    }
    const QRectF r = rect();
    const QColor green(0, 255, 0);
    painter.fillRect(r, backgroundColor_);
    // The frame, 2 points wide, inside the square.
    painter.setPen(QPen(green, 2));
    painter.drawRect(r.adjusted(1, 1, -1, -1));
    // The cross: a vertical and a horizontal bar through the middle.
    const double w = r.width(), h = r.height();
    painter.fillRect(r.adjusted((w - 2) / 2, (h - 2) / 4, -(w - 2) / 2, -(h - 2) / 4), green);
    painter.fillRect(r.adjusted((w - 2) / 4, (h - 2) / 2, -(w - 2) / 4, -(h - 2) / 2), green);
}

} // namespace tessivane
