#pragma once
// The one place where pictures are decoded: pasted, dropped and imported pictures, pictures
// in archives, background pictures and the programs' own picture files.
//
// A picture is refused, before any pixel is allocated, when it would have more than
// maxPicturePixels pixels. A vector picture (PDF, SVG) has no pixels of its own: it is
// rendered at the size it is shown at, which is its declared size fitted into the screen
// (never enlarged) unless the caller names the size, and never at a declared size past it.
// Outside pictures are decoded outside the process, by a helper under a memory and time
// limit (PdfPageRenderer.h); only the program's own picture files are decoded in it. Either
// way, a picture whose structure tells a cost past its pixels (PictureCost.h) is refused
// before any reader runs.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

class QIODevice;

namespace platform {

// 8K UHD fits; at four bytes a pixel this is what Qt's readers allocate at most by default.
inline constexpr std::int64_t maxPicturePixels = 32LL * 1024 * 1024;

// The most PDF data that is drawn (by a helper program, PdfPageRenderer.h).
inline constexpr std::int64_t maxPdfBytes = 64LL * 1024 * 1024;
// The most bytes of any outside picture that are read: a larger one is refused before it is
// read (a file by its size).
inline constexpr std::int64_t maxPictureBytes = 64LL * 1024 * 1024;

struct PictureRequest {
    // The reader's format ("png", "pdf"); empty: told by the content.
    QByteArray format;
    // With a format: read by the content all the same when it does not match.
    bool fallBackToContent = true;
    // A vector picture's size in pixels; empty: its declared size fitted into the screen.
    QSize vectorSize;
    // Applies the picture's own orientation (EXIF).
    bool autoTransform = true;
    // One of the program's own picture files (tool-bar buttons, cursors, corner icons),
    // decoded in this process. Never for a picture from outside.
    bool ownResource = false;
};

struct DecodedPicture {
    QImage image;      // null on failure
    std::string error; // empty on success
    // Refused for what it would cost (its pixels, the helper's memory or time, the budget of
    // the operation), not for its form.
    bool pastBound = false;
    bool ok() const { return error.empty() && !image.isNull(); }
};

// Decodes what the device holds from where it stands. Any thread.
DecodedPicture decodePicture(QIODevice& device, const PictureRequest& request = {});
DecodedPicture decodePictureData(const QByteArray& bytes, const PictureRequest& request = {});
// A regular file only (a pipe or a device would never end), of at most maxPictureBytes.
DecodedPicture decodePictureFile(const QString& path, const PictureRequest& request = {});

// Whether a regular file holds what reads as a picture within the bound, told from its header
// alone: nothing is drawn or decoded (PDF data by its "%PDF" mark). Any thread.
bool pictureFileLooksReadable(const QString& path);
// The pixel size the header declares (PNG, MNG, GIF, JPEG, BMP); invalid when the format is
// not one of those or the header does not tell it.
QSize declaredPictureSize(const QByteArray& head);

// Whether pictures of that reader format are drawn from vectors.
bool isVectorPictureFormat(const QByteArray& format);
// The screen's size that vector pictures are fitted into: the largest screen's, in logical
// pixels (1920 x 1080 without a screen).
QSize pictureScreenBounds();
// The declared size scaled down, keeping its aspect, to fit into the bounds.
inline QSize fittedPictureSize(QSize declared, QSize bounds)
{
    if (declared.isEmpty())
        return QSize();
    if (bounds.isEmpty())
        return declared;
    if (declared.width() <= bounds.width() && declared.height() <= bounds.height())
        return declared;
    const double scale = std::min(double(bounds.width()) / declared.width(), double(bounds.height()) / declared.height());
    return QSize(std::max(1, int(std::floor(declared.width() * scale))),
                 std::max(1, int(std::floor(declared.height() * scale))));
}

} // namespace platform
