#pragma once
// SVG export of a page. The page becomes an SVG 1.1 `svg` element of its size; every graphic a
// `g` that places it by its transform matrix; each graphic's own content an SVG shape inside
// its group, before the children's groups: outlines as `path`, pictures as embedded `image`
// data, text as `text` lines of `tspan` runs, and any other graphic as a red placeholder
// frame of its bounds.
//
// A graphic's opacity fades its own content only, as on the page: it is written on the
// element(s) of that content, never on the group that also holds the children. Text lines
// keep their blanks (xml:space="preserve", nothing written between the runs), and pictures
// are stretched over their bounds (preserveAspectRatio="none"), as the page draws them.
//
// The exporter builds its document once, at the first request; later changes of the page
// are not reflected in it. The representation functions build new elements on every call.
// The export reads the model on the calling thread: the caller keeps the page from changing
// meanwhile. Numbers are "%f" and do not follow the locale.
//
// The graphic's two operations (ZQSVGExporterSVGRepresentation, ZQSVGExporterDrawInElement)
// are members of ZQGraphic and its subclasses, defined in ZQSVGExporter.cpp.
#include "annotation/model/ZQXmlNode.h"

#include "platform/geometry/AffineTransform.h"
#include "platform/geometry/BezierPath.h"

#include <memory>

namespace quillray {

class ZQCanvas;

class ZQSVGExporter {
public:
    ZQSVGExporter() = default;
    explicit ZQSVGExporter(std::shared_ptr<ZQCanvas> canvas) { initWithCanvas(std::move(canvas)); }

    // Keeps the page; a document built for an earlier page is dropped.
    void initWithCanvas(std::shared_ptr<ZQCanvas> canvas);
    const std::shared_ptr<ZQCanvas>& canvas() const { return Canvas_; }

    // The SVG document whose root is the page's representation, built at the first call and
    // the same afterwards; none without a page or when the page has no representation.
    const ZQXmlDocument* XMLDocument();
    // Does nothing.
    void encode() {}

private:
    std::shared_ptr<ZQCanvas> Canvas_;
    std::unique_ptr<ZQXmlDocument> XMLDocument_;
    bool built_ = false;
};

// A new `g` with "transform" "matrix(a,b,c,d,tx,ty)".
std::unique_ptr<ZQXmlElement> ZQSVGExporterSVGRepresentation(const platform::AffineTransform& transform);
// A new `path` with "d" (the archive's path text) and "stroke-width" "%fpx" of the line width.
std::unique_ptr<ZQXmlElement> ZQSVGExporterSVGRepresentation(const platform::BezierPath& path);
// The page's `svg` element with the root graphic's group; none (logged) for a page without a
// root graphic.
std::unique_ptr<ZQXmlElement> ZQSVGExporterSVGRepresentation(const ZQCanvas& canvas);

} // namespace quillray
