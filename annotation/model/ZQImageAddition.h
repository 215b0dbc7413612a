#pragma once
// Image utilities of the drawing model.
//
// The program's pictures are QImages: the pixel size is the bitmap's, the size in points the
// pixel size divided by the device pixel ratio. A QImage is its own bitmap form.
//
// ZQRepresentedImage is a picture held as a list of representations (bitmaps, PDF data, custom
// representations), in the order they were added, with a size in points of its own; the
// representation-list operations below work on it alone.
#include "annotation/model/ZQCustomImageRep.h"

#include "platform/geometry/Geometry.h"

#include <QByteArray>
#include <QImage>

#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace quillray {

// ---- Pictures ------------------------------------------------------------------------------

// The pixel width and height (the picture's own size for a null one: zero).
platform::Size pixelsSize(const QImage& image);
// The bitmap form: the picture itself. A null picture has no representation at all and is
// reported ("No representations at all").
QImage bitmapRepresentation(const QImage& image);
// A new picture of the size ZQFitSizeInRect gives for the bounds (0, 0, size) and the
// picture's size, holding the whole picture scaled onto it, drawn with the fraction as its
// opacity. The fitted rectangle's centring offset is not applied: the picture fills the new
// image. Null for a null picture or an empty fitted size.
QImage scaleToBoundsSize(const QImage& image, platform::Size size, bool alwaysScale);
QImage scaleToBoundsSize(const QImage& image, platform::Size size, bool alwaysScale, float fraction);
// The whole screen (0 the main one) as the user sees it; null when it cannot be captured.
QImage screenImage(int screenIndex);

// ---- Pictures held as representation lists ------------------------------------------------

// PDF data; drawn through Qt's PDF image reader (first page).
struct ZQPdfImageRep {
    QByteArray data;
};

using ZQImageRep = std::variant<QImage, ZQPdfImageRep, std::shared_ptr<ZQCustomImageRep>>;

enum class ZQImageRepClass { Bitmap, Pdf, Custom };

struct ZQRepresentedImage {
    platform::Size size; // in points
    std::vector<ZQImageRep> representations;
    // Held by bitmapRepresentation while it reads and restores the list.
    std::recursive_mutex lock;
};

ZQImageRepClass imageRepClass(const ZQImageRep& rep);
// The pixel size of one representation (zero for PDF data that does not read).
platform::Size pixelsSizeOfRep(const ZQImageRep& rep);

// A new picture of zero size holding that one representation.
std::shared_ptr<ZQRepresentedImage> imageWithRepresentation(ZQImageRep rep);
// The first representation's pixel size; the picture's size when it has none.
platform::Size pixelsSize(const ZQRepresentedImage& image);
// The first representation of that class, or none.
std::optional<ZQImageRep> imageRepWithClass(const ZQRepresentedImage& image, ZQImageRepClass repClass);
// A new list holding the current representations in order.
std::vector<ZQImageRep> cachedRepresentations(const ZQRepresentedImage& image);
void removeAllRepresentations(ZQRepresentedImage& image);
void addRepresentationsFromReps(ZQRepresentedImage& image, const std::vector<ZQImageRep>& reps);
// Removes all, then adds the given ones in order.
void restoreRepsFromCachedReps(ZQRepresentedImage& image, const std::vector<ZQImageRep>& reps);
// The first bitmap; else a new bitmap rendered from the picture, whose list stays as it was.
// A picture without representations is reported ("No representations at all") and has none.
QImage bitmapRepresentation(ZQRepresentedImage& image);

} // namespace quillray
