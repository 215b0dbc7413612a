// The audio note's player made on demand, the image of a graphic by itself, and the corner
// icon hooks that nothing draws.
#include "annotation/model/ZQGraphic.h"

#include "annotation/model/ZQFitSizeInRect.h"

#include "platform/foundation/Services.h"

#include <QFileInfo>
#include <QPainter>

#include <cmath>

namespace quillray {

using platform::Rect;

std::shared_ptr<ZQAudioPlayer> ZQGraphic::player()
{
    if (AudioPlayer_)
        return AudioPlayer_;
    if (AudioFile_.isEmpty() || !AudioFile_.isLocalFile())
        return nullptr; // only a file on this machine plays
    const QString path = AudioFile_.toLocalFile();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        // A missing file would be looked for next to the current document; this program
        // has no document files, so the note stays without a player.
        return nullptr;
    }
    std::shared_ptr<ZQAudioPlayer> made =
        platform::Services::get<ZQAudioPlayerFactory>().playerWithContentsOfFile(path.toStdString());
    if (!made)
        return nullptr;
    made->setDelegate(this);
    AudioPlayer_ = std::move(made);
    return AudioPlayer_;
}

QImage ZQGraphic::graphicThumbnail() const
{
    const Rect f = drawingFrame();
    const float fw = f.size.width, fh = f.size.height;
    // A frame without area (or with a side that is not finite) has no image.
    if (!(fw > 0) || !(fh > 0) || !std::isfinite(fw) || !std::isfinite(fh))
        return QImage();
    const Rect fitted = ZQFitSizeInRect(platform::makeRect(0, 0, 2048, 2048), f.size, false);
    const int width = std::max(1, static_cast<int>(std::lround(fitted.size.width)));
    const int height = std::max(1, static_cast<int>(std::lround(fitted.size.height)));
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    const double k = fitted.size.width / fw;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.scale(k, k);
    painter.translate(-f.origin.x, -f.origin.y);
    // Drawing is const for the graphic's state; the pass only fills caches.
    const_cast<ZQGraphic*>(this)->drawInViewClipRect(painter, nullptr, m_Frame);
    painter.end();
    return image;
}

QImage ZQGraphic::bottomLeftCornerIcon() const
{
    if (openURLByClickIcon())
        return cornerIconImage("Object-URL-Link.png");
    if (playAudioByClickIcon())
        return cornerIconImage("Object-Audio-Play.png");
    return QImage();
}

QImage ZQGraphic::bottomRightCornerIcon() const
{
    return QImage();
}

QImage ZQGraphic::topLeftCornerIcon() const
{
    return QImage();
}

QImage ZQGraphic::topRightCornerIcon() const
{
    return QImage();
}

Rect ZQGraphic::bottomLeftCornerIconRect() const
{
    const Rect b = bounds();
    const QImage icon = bottomLeftCornerIcon();
    return platform::makeRect(platform::minX(b), platform::maxY(b) - icon.height(), icon.width(),
                              icon.height());
}

Rect ZQGraphic::bottomRightCornerIconRect() const
{
    const Rect b = bounds();
    const QImage icon = bottomLeftCornerIcon();
    return platform::makeRect(platform::maxX(b) - icon.width(), platform::maxY(b) - icon.height(),
                              icon.width(), icon.height());
}

Rect ZQGraphic::topLeftCornerIconRect() const
{
    const Rect b = bounds();
    const QImage icon = bottomLeftCornerIcon();
    return platform::makeRect(platform::minX(b), platform::minY(b), icon.width(), icon.height());
}

// At the top-right corner, as the other corners are placed.
Rect ZQGraphic::topRightCornerIconRect() const
{
    const Rect b = bounds();
    const QImage icon = bottomLeftCornerIcon();
    return platform::makeRect(platform::maxX(b) - icon.width(), platform::minY(b), icon.width(),
                              icon.height());
}

} // namespace quillray
