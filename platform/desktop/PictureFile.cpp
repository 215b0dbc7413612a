#include "platform/desktop/PictureFile.h"

#include <QFileInfo>
#include <QImageReader>

namespace platform {

QImage readPictureFile(const std::string& path)
{
    if (path.empty())
        return QImage();
    const QString file = QString::fromStdString(path);
    const QByteArray suffix = QFileInfo(file).suffix().toLower().toLatin1();
    if (!suffix.isEmpty()) {
        QImageReader named(file, suffix);
        named.setAutoDetectImageFormat(false);
        QImage image = named.read();
        if (!image.isNull())
            return image;
    }
    QImageReader probed(file);
    return probed.read();
}

} // namespace platform
