/*
 * Turns a path into a decode request and hands back only the image, dropping the error text.
 */
#include "platform/desktop/PictureFile.h"

#include "platform/desktop/PictureDecoder.h"

#include <QFileInfo>

namespace platform {

QImage readPictureFile(const std::string& path)
{
    if (path.empty())
        return QImage();
    const QString file = QString::fromStdString(path);
    PictureRequest request;
    // A path without a suffix gives an empty format, so the content decides.
    request.format = QFileInfo(file).suffix().toLower().toLatin1();
    request.autoTransform = false;
    request.ownResource = true;
    return decodePictureFile(file, request).image;
}

} // namespace platform
