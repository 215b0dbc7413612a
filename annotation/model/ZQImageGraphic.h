#pragma once
// ZQImageGraphic: a picture stretched over the graphic's bounds, upright. The editor makes one
// for every image that is pasted, dropped or imported.
//
// The picture is a QImage: its pixel size is the bitmap's, its size in points is the pixel
// size divided by its device pixel ratio. It is drawn once into the graphic's cached layer
// (wantsLayer is YES) when shown on the screen, which every new picture drops.
#include "annotation/model/ZQGraphic.h"

namespace quillray {

class ZQImageGraphic : public ZQGraphic {
public:
    // setImageInvalidate with a redraw.
    void setImage(const QImage& image) override;
    // Not undoable. The picture that is already shown changes nothing; another one replaces
    // both references, drops the cached layer and, with invalidate, asks for a redraw.
    void setImageInvalidate(const QImage& image, bool invalidate);
    QImage image() const override { return m_Image; }

    bool wantsLayer() const override { return true; }
    // The picture over the bounds; the rectangle is not used. The painter carries the graphic's
    // opacity outside its layer and full opacity inside it, so the picture is drawn at the
    // painter's opacity and not faded a second time.
    void draw(QPainter& painter, const platform::Rect& rect) override;

    // The base values, then the picture under "zqi_image" (PNG in Base64).
    void encodeWithCoder(KeyedEncoder& coder) const override;
    void initWithCoder(KeyedDecoder& coder) override;
    // The copy shares the picture with its source.
    std::shared_ptr<ZQGraphic> copyWithZone() const override;
    std::string xmlClassName() const override { return "image_graphic"; }

    // The picture as an embedded SVG `image` stretched over the bounds (ZQSVGExporter.cpp).
    void ZQSVGExporterDrawInElement(ZQXmlElement& element) const override;

private:
    QImage m_Image;
    // The reference written to the archive; every setImage sets it to the same picture.
    QImage OriginalImage_;
};

} // namespace quillray
