#pragma once
// A small drawing for picture tests: four coloured quarters and a diagonal stroke (few
// colours, so every lossless type must give it back exactly).
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPen>

namespace testsupport {

inline QImage quarterDrawing(int width = 64, int height = 48)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(220, 20, 30));
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(20, 160, 40));
    painter.fillRect(0, height / 2, width / 2, height - height / 2, QColor(30, 40, 210));
    painter.setPen(QPen(Qt::black, 3));
    painter.drawLine(0, 0, width - 1, height - 1);
    return image;
}

} // namespace testsupport
