#pragma once
// The bitmap of a picture, as the capture flow needs it to encode the picture: the picture's
// own pixels as 32-bit ARGB. (The drawing model has an operation of the same name for its
// image graphics; this one is the shell's.)
#include <QImage>

namespace quillray::kvl {

// The image itself when it already is 32-bit ARGB, else a converted copy; a null image stays
// null.
QImage bitmapRepresentation(const QImage& image);

} // namespace quillray::kvl
