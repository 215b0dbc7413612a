/*
 * Picks an icon for a sound file's type and shows it as the graphic's picture; setAudioFile takes
 * the icon from iconForFile before handing the file to the base class.
 */
#include "annotation/model/ZQAudioGraphic.h"

#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

namespace quillray {

QImage ZQAudioGraphic::iconForFile(const QUrl& file)
{
    // By the name alone: the file need not exist, and its contents are not read.
    const QMimeType type =
        QMimeDatabase().mimeTypeForFile(QFileInfo(file.path()).fileName(), QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    QImage image;
    if (!icon.isNull())
        image = icon.pixmap(iconSide, iconSide).toImage();
    if (image.isNull())
        image = cornerIconImage("Object-Audio-Play.png");
    // A pixmap may come back smaller than asked for, and the fallback picture has its own size;
    // scaling here keeps every non-null result at 32 x 32.
    if (!image.isNull() && image.size() != QSize(iconSide, iconSide))
        image = image.scaled(iconSide, iconSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

void ZQAudioGraphic::setAudioFile(const QUrl& file)
{
    const QImage icon = iconForFile(file);
    setImage(icon);
    if (!icon.isNull())
        setFrameSize(platform::Size{float(icon.width()), float(icon.height())});
    ZQImageGraphic::setAudioFile(file);
}

} // namespace quillray
