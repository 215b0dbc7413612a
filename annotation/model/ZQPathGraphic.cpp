#include "annotation/model/ZQPathGraphic.h"

#include "annotation/model/KeyedDecoder.h"
#include "annotation/model/KeyedEncoder.h"
#include "annotation/model/NSBezierPathAddition.h"
#include "annotation/model/ZQClassRegistry.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace quillray {

using platform::AffineTransform;
using platform::BezierPath;
using platform::PathElementType;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

const ZQClassRegistration<ZQPathGraphic> registration("path_graphic");

constexpr float kPi = 3.14159265358979323846f;

bool isKnownEnding(int style)
{
    return style >= ZQPathGraphic::EndingNone && style <= ZQPathGraphic::EndingArrow;
}

// Restores the painter however the drawing pass ends.
class PainterState {
public:
    explicit PainterState(QPainter& painter) : painter_(painter) { painter_.save(); }
    ~PainterState() { painter_.restore(); }
    PainterState(const PainterState&) = delete;
    PainterState& operator=(const PainterState&) = delete;

private:
    QPainter& painter_;
};

// The part of a long outline that can reach into rect when stroked reach wide on each side:
// every element whose points' box, grown by reach, meets rect, each run of them started where
// the element before it ended. A round-capped, round-joined stroke is every point within reach
// of the outline, so inside rect this part strokes exactly as the whole outline does, at a cost
// that does not grow with the outline's length. Null when the whole outline is wanted anyway.
std::optional<QPainterPath> partNear(const BezierPath& outline, const Rect& rect, float reach)
{
    constexpr std::size_t fewElements = 32;
    if (outline.elementCount() <= fewElements || platform::isEmpty(rect) || !(reach >= 0))
        return std::nullopt;
    const Rect area = platform::insetBy(rect, -reach, -reach);
    if (platform::containsRect(area, outline.bounds()))
        return std::nullopt;
    const float x0 = platform::minX(area), x1 = platform::maxX(area);
    const float y0 = platform::minY(area), y1 = platform::maxY(area);
    QPainterPath part;
    Point current{};
    Point subpathStart{};
    bool joined = false; // the element before was taken
    const auto take = [&](const platform::PathElement& e, Point from, int count) {
        float minX = from.x, maxX = from.x, minY = from.y, maxY = from.y;
        for (int k = 0; k < count; ++k) {
            minX = std::min(minX, e.points[std::size_t(k)].x);
            maxX = std::max(maxX, e.points[std::size_t(k)].x);
            minY = std::min(minY, e.points[std::size_t(k)].y);
            maxY = std::max(maxY, e.points[std::size_t(k)].y);
        }
        return !(maxX < x0 || minX > x1 || maxY < y0 || minY > y1);
    };
    for (std::size_t i = 0; i < outline.elementCount(); ++i) {
        const platform::PathElement& e = outline.element(i);
        switch (e.type) {
        case platform::PathElementType::MoveTo:
            current = subpathStart = e.points[0];
            joined = false;
            break;
        case platform::PathElementType::LineTo:
        case platform::PathElementType::CurveTo: {
            const bool curve = e.type == platform::PathElementType::CurveTo;
            const Point end = curve ? e.points[2] : e.points[0];
            if (take(e, current, curve ? 3 : 1)) {
                if (!joined)
                    part.moveTo(platform::toQPointF(current));
                if (curve)
                    part.cubicTo(platform::toQPointF(e.points[0]), platform::toQPointF(e.points[1]),
                                 platform::toQPointF(end));
                else
                    part.lineTo(platform::toQPointF(end));
                joined = true;
            } else {
                joined = false;
            }
            current = end;
            break;
        }
        case platform::PathElementType::ClosePath: {
            platform::PathElement closing;
            closing.type = platform::PathElementType::LineTo;
            closing.points[0] = subpathStart;
            if (take(closing, current, 1)) {
                if (!joined)
                    part.moveTo(platform::toQPointF(current));
                part.lineTo(platform::toQPointF(subpathStart));
            }
            joined = false;
            current = subpathStart;
            break;
        }
        }
    }
    return part;
}

Point rotatedOffset(Point e, Point unit, float length, float degrees)
{
    const float a = degrees * kPi / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    return Point{e.x + length * (unit.x * c - unit.y * s), e.y + length * (unit.x * s + unit.y * c)};
}

BezierPath polygonAround(Point e, Point unit, float length, std::initializer_list<float> angles)
{
    BezierPath shape;
    bool first = true;
    for (float degrees : angles) {
        const Point p = rotatedOffset(e, unit, length, degrees);
        if (first)
            shape.moveTo(p);
        else
            shape.lineTo(p);
        first = false;
    }
    shape.closePath();
    return shape;
}

std::optional<ZQPathGraphic::EndingPoints> endingPoints(const BezierPath& path, std::size_t endIndex,
                                                        std::size_t farIndex, std::size_t nearIndex)
{
    const std::size_t n = path.elementCount();
    const Point end = endPointAtIndex(path, endIndex);
    Point from = endPointAtIndex(path, nearIndex);
    if (n >= 3) {
        const Point far = endPointAtIndex(path, farIndex);
        if (!(far == end))
            from = far;
    }
    if (from == end)
        return std::nullopt;
    return ZQPathGraphic::EndingPoints{end, from};
}

} // namespace

ZQPathGraphic::ZQPathGraphic() = default;
ZQPathGraphic::~ZQPathGraphic() = default;

// ---- Outline ---------------------------------------------------------------------------

void ZQPathGraphic::dropPathCache()
{
    std::lock_guard lock(LayerMutex_);
    Path_.reset();
}

void ZQPathGraphic::setPath(const std::optional<BezierPath>& newPath)
{
    setPath(std::optional<BezierPath>(newPath));
}

void ZQPathGraphic::setPath(std::optional<BezierPath>&& newPath)
{
    std::optional<BezierPath> stored = std::move(newPath);
    if (stored)
        stored->setLineJoinStyle(platform::LineJoinStyle::Round);
    if (stored == OriginalPath_)
        return;
    {
        std::lock_guard lock(LayerMutex_);
        OriginalPath_ = std::move(stored);
        ArchivedOutlineSize_.reset();
        Path_.reset();
    }
    invalidateLayer();
    invalidate();
}

std::shared_ptr<const BezierPath> ZQPathGraphic::path() const
{
    std::lock_guard lock(LayerMutex_);
    if (!Path_ && OriginalPath_) {
        auto stretched = std::make_shared<BezierPath>(
            OriginalPath_->transformed(localPathTransform(&*OriginalPath_)));
        stretched->setLineCapStyle(platform::LineCapStyle::Round);
        stretched->setLineJoinStyle(platform::LineJoinStyle::Round);
        Path_ = std::move(stretched);
    }
    return Path_;
}

QPainterPath ZQPathGraphic::painterPathOf(const std::shared_ptr<const BezierPath>& outline) const
{
    if (!outline)
        return QPainterPath();
    // A long outline costs its stroking far more than this; it is not kept twice.
    constexpr std::size_t keptElements = 256;
    if (outline->elementCount() > keptElements)
        return outline->toQPainterPath();
    std::lock_guard lock(LayerMutex_);
    if (PainterPath_.outline != outline)
        PainterPath_ = PainterPathCache{outline, outline->toQPainterPath()};
    return PainterPath_.path;
}

void ZQPathGraphic::updatePath(const std::optional<BezierPath>&)
{
    dropPathCache();
}

void ZQPathGraphic::updateWithPath(const BezierPath& canvasPath)
{
    Rect frame = canvasPath.bounds();
    if (frame.size.width == 0)
        frame.size.width = 1;
    if (frame.size.height == 0)
        frame.size.height = 1;
    setFrame(frame);
    setPath(convertPathFromGraphic(canvasPath, nullptr));
}

AffineTransform ZQPathGraphic::localPathTransform(const BezierPath* outline) const
{
    if (!outline)
        return AffineTransform();
    const Rect pb = outline->bounds();
    const Size size = m_Frame.size;
    double sx = 1, ox = size.width * 0.5;
    if (pb.size.width != 0) {
        sx = static_cast<double>(size.width) / pb.size.width;
        ox = 0;
    }
    double sy = 1, oy = size.height * 0.5;
    if (pb.size.height != 0) {
        sy = static_cast<double>(size.height) / pb.size.height;
        oy = 0;
    }
    return AffineTransform(sx, 0, 0, sy, ox - pb.origin.x * sx, oy - pb.origin.y * sy);
}

AffineTransform ZQPathGraphic::localPathTransform() const
{
    std::lock_guard lock(LayerMutex_);
    return localPathTransform(OriginalPath_ ? &*OriginalPath_ : nullptr);
}

AffineTransform ZQPathGraphic::localPathTransformForFill() const
{
    const auto stretched = path();
    if (!stretched)
        return AffineTransform();
    const Rect pb = stretched->bounds();
    const float w = pb.size.width != 0 ? pb.size.width : 1;
    const float h = pb.size.height != 0 ? pb.size.height : 1;
    const float inset = 2 * strokeWidth();
    AffineTransform t;
    t.translate(pb.origin.x, pb.origin.y);
    t.scale((m_Frame.size.width - inset) / w, (m_Frame.size.height - inset) / h);
    t.translate(-pb.origin.x, -pb.origin.y);
    return t;
}

std::optional<BezierPath> ZQPathGraphic::fillPath() const
{
    const auto stretched = path();
    if (!stretched)
        return std::nullopt;
    return stretched->transformed(localPathTransformForFill());
}

// ---- Endings, dashes, highlight --------------------------------------------------------

void ZQPathGraphic::setHeadStyle(int style)
{
    if (!isKnownEnding(style))
        style = EndingNone;
    if (style == HeadStyle_)
        return;
    auto scope = announce("headStyle");
    const int old = HeadStyle_;
    recordUndo("Set Head Style", [this, old] { setHeadStyle(old); });
    HeadStyle_ = style;
    invalidateLayer();
    invalidate();
}

void ZQPathGraphic::setTailStyle(int style)
{
    if (!isKnownEnding(style))
        style = EndingNone;
    if (style == TailStyle_)
        return;
    auto scope = announce("tailStyle");
    const int old = TailStyle_;
    recordUndo("Set Tail Style", [this, old] { setTailStyle(old); });
    TailStyle_ = style;
    invalidateLayer();
    invalidate();
}

void ZQPathGraphic::setDashLineStyle(const std::vector<float>& pattern)
{
    DashLineStyle_ = pattern;
    invalidate();
}

std::vector<float> ZQPathGraphic::patternDerivedFromLineStyleID(int lineStyleID)
{
    const std::string file =
        platform::Services::get<platform::Bundle>().pathForResource("LineStyles", "plist");
    if (file.empty())
        return {};
    const auto read = platform::readPropertyList(file);
    if (!read.ok()) {
        platform::log::warning("LineStyles.plist: " + read.error);
        return {};
    }
    const platform::PropertyList& entry =
        read.value.get("dashLineStylesList").get(std::to_string(lineStyleID));
    std::vector<float> pattern;
    for (const platform::PropertyList& v : entry.array("dashPattern"))
        pattern.push_back(static_cast<float>(v.real()));
    return pattern;
}

std::vector<float> ZQPathGraphic::dashLengths(const std::vector<float>& pattern, float strokeWidth)
{
    std::vector<float> lengths;
    lengths.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const float v = pattern[i];
        lengths.push_back(i % 2 == 0 && v == 1.0f ? 1.0f : v * strokeWidth);
    }
    return lengths;
}

void ZQPathGraphic::setDrawHighlightPath(bool draw)
{
    if (draw == drawHighlightPath_)
        return;
    drawHighlightPath_ = draw;
    // A highlight drawn over the content leaves the layer as it is.
    if (!highlightDrawnOver())
        invalidateLayer();
}

std::optional<ZQPathGraphic::EndingPoints> ZQPathGraphic::headEndingPoints(const BezierPath& path)
{
    const std::size_t n = path.elementCount();
    if (n < 2)
        return std::nullopt;
    return endingPoints(path, n - 1, n >= 3 ? n - 3 : 0, n - 2);
}

std::optional<ZQPathGraphic::EndingPoints> ZQPathGraphic::tailEndingPoints(const BezierPath& path)
{
    if (path.elementCount() < 2)
        return std::nullopt;
    return endingPoints(path, 0, 2, 1);
}

std::optional<BezierPath> ZQPathGraphic::endingShape(Point e, Point f, float w, int style)
{
    const float dx = f.x - e.x, dy = f.y - e.y;
    const float d = std::hypot(dx, dy);
    if (!(d > 0))
        return std::nullopt;
    const Point u{dx / d, dy / d};
    switch (style) {
    case EndingSquare:
        return polygonAround(e, u, w, {45, 135, 225, 315});
    case EndingCircle: {
        const float r = 0.8f * w;
        return BezierPath::withOvalInRect(platform::makeRect(e.x - r, e.y - r, 2 * r, 2 * r));
    }
    case EndingDiamond:
        return polygonAround(e, u, w, {90, 180, 270, 360});
    case EndingArrow:
        return polygonAround(e, u, w, {60, 180, -60});
    default:
        return std::nullopt;
    }
}

void ZQPathGraphic::drawGraphicEnding(QPainter& painter, Point end, Point from, const Rect& rect,
                                      int style) const
{
    if (!isKnownEnding(style)) {
        // Styles are kept in range by the setters; nothing is drawn for a stray one.
        platform::log::warning("ZQPathGraphic: Unknown style " + std::to_string(style));
        return;
    }
    const auto shape = endingShape(end, from, strokeWidth(), style);
    if (!shape)
        return;
    const QPainterPath qshape = shape->toQPainterPath();
    if (const auto color = strokeColor())
        painter.fillPath(qshape, color->toQColor());
    if (platform::intersects(shape->bounds(), rect)) {
        QPainterPath clip;
        clip.addRect(platform::toQRectF(rect));
        painter.setClipPath(clip.subtracted(qshape), Qt::IntersectClip);
    }
}

// ---- Drawing ---------------------------------------------------------------------------

namespace {

// Strokes `path` with `pen`. Qt paints a line no wider than one device pixel with its thin-line
// rasteriser, which gives every dash flat ends whatever the pen's cap; such a dashed stroke is
// filled as its outline instead, which keeps the round caps the wider strokes have.
void strokeWithRoundDashes(QPainter& painter, const QPainterPath& path, const QPen& pen)
{
    const QTransform& t = painter.combinedTransform();
    const qreal scale = std::sqrt(std::abs(t.determinant()));
    if (pen.style() == Qt::SolidLine || pen.widthF() * scale > 1) {
        painter.strokePath(path, pen);
        return;
    }
    // The pen counts its dashes in widths of at least one unit, as the thin-line painting does;
    // the outline maker counts them in the stroke's own width.
    const qreal unit = std::max<qreal>(pen.widthF(), 1);
    QPainterPathStroker stroker(pen);
    if (pen.widthF() > 0 && unit != pen.widthF()) {
        QList<qreal> pattern = pen.dashPattern();
        for (qreal& v : pattern)
            v *= unit / pen.widthF();
        stroker.setDashPattern(pattern);
        stroker.setDashOffset(pen.dashOffset() * unit / pen.widthF());
    }
    painter.fillPath(stroker.createStroke(path), pen.brush());
}

} // namespace

bool ZQPathGraphic::drawsAsPlainStroke() const
{
    return !hidden() && drawsStroke() && strokeColor() && !(drawsFill() && fillColor())
        && HeadStyle_ == EndingNone && TailStyle_ == EndingNone && DashLineStyle_.empty()
        && !drawHighlightPath_ && opacity() >= 1.0f && angle() == 0 && !flippedHorizontally()
        && !flippedVertically();
}

void ZQPathGraphic::draw(QPainter& painter, const Rect& rect)
{
    const auto outline = path();
    if (!outline || outline->isEmpty())
        return;
    PainterState state(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath qpath = painterPathOf(outline);

    if (drawsFill()) {
        if (const auto color = fillColor())
            painter.fillPath(qpath, color->toQColor());
    }
    if (!drawsStroke())
        return;

    if (HeadStyle_ != EndingNone) {
        if (const auto points = headEndingPoints(*outline))
            drawGraphicEnding(painter, points->end, points->from, rect, HeadStyle_);
    }
    if (TailStyle_ != EndingNone) {
        if (const auto points = tailEndingPoints(*outline))
            drawGraphicEnding(painter, points->end, points->from, rect, TailStyle_);
    }

    const float width = strokeWidth();
    BezierPath pen = strokeAttributes();
    const std::optional<QPainterPath> part = strokedPartNear(*outline, rect, pen);
    const QPainterPath& stroked = part ? *part : qpath;
    if (const auto color = strokeColor()) {
        pen.setLineWidth(width);
        strokeWithRoundDashes(painter, stroked, pen.strokePen(color->toQColor()));
    }
    if (!highlightDrawnOver())
        drawHighlight(painter, stroked, pen);
}

// A redraw of a small area of a long solid stroke (the growing end of a pen stroke) strokes
// only the outline near it; a dash pattern counts from the start, so a dashed one is whole.
std::optional<QPainterPath> ZQPathGraphic::strokedPartNear(const BezierPath& outline, const Rect& rect,
                                                           const BezierPath& pen) const
{
    return pen.lineDash().empty() ? partNear(outline, rect, strokeWidth() / 2 + 1) : std::nullopt;
}

BezierPath ZQPathGraphic::strokeAttributes() const
{
    BezierPath pen; // carries the stroke attributes only
    pen.setLineCapStyle(platform::LineCapStyle::Round);
    pen.setLineJoinStyle(platform::LineJoinStyle::Round);
    pen.setLineDash(dashLengths(DashLineStyle_, strokeWidth()), 0);
    return pen;
}

// The highlight is a white core over the stroke only. (Lines between each curve's control
// points would cross the corners of a round shape's selection box: they are not drawn.)
void ZQPathGraphic::drawHighlight(QPainter& painter, const QPainterPath& stroked, BezierPath& pen) const
{
    const float width = strokeWidth();
    if (!drawHighlightPath_ || !(width - 2 > 0))
        return;
    pen.setLineWidth(width - 2);
    // The callers keep the painter's state: the pen is set here without saving it again.
    painter.setPen(pen.strokePen(QColor(Qt::white)));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(stroked);
}

// A graphic drawn at full strength keeps its highlight out of its own content, and so out of its
// layer: selecting it draws the core over the layer it has instead of making that layer again.
// A faded one has it in its content, faded with the stroke as one.
bool ZQPathGraphic::highlightDrawnOver() const { return opacity() >= 1.0f; }

void ZQPathGraphic::drawOverOwnContent(QPainter& painter, const Rect& rect)
{
    if (!drawHighlightPath_ || !highlightDrawnOver() || !(strokeWidth() - 2 > 0) || !drawsStroke())
        return;
    const auto outline = path();
    if (!outline || outline->isEmpty())
        return;
    // Drawn for each selected stroke a paint meets: the three settings changed are put back by
    // hand rather than through a saved state.
    const bool smooth = painter.testRenderHint(QPainter::Antialiasing);
    const QPen pen = painter.pen();
    const QBrush brush = painter.brush();
    painter.setRenderHint(QPainter::Antialiasing, true);
    BezierPath attributes = strokeAttributes();
    std::optional<QPainterPath> part = strokedPartNear(*outline, rect, attributes);
    if (!part)
        part = painterPathOf(outline);
    drawHighlight(painter, *part, attributes);
    painter.setBrush(brush);
    painter.setPen(pen);
    painter.setRenderHint(QPainter::Antialiasing, smooth);
}

// ---- Replaced operations ---------------------------------------------------------------

void ZQPathGraphic::setLineStyleID(int lineStyleID)
{
    if (lineStyleID == LineStyleID_)
        return;
    ZQGraphic::setLineStyleID(lineStyleID);
    invalidateLayer();
    setDashLineStyle(patternDerivedFromLineStyleID(lineStyleID));
}

void ZQPathGraphic::setStrokeWidth(float width)
{
    if (width == m_StrokeWidth)
        return;
    platform::UndoManager* manager = undoManager();
    if (manager && (manager->isUndoing() || manager->isRedoing())) {
        ZQGraphic::setStrokeWidth(width);
        return;
    }
    if (!(m_Frame.size.width > 0 && m_Frame.size.height > 0))
        return;
    const Rect before = m_Frame;
    ZQGraphic::setStrokeWidth(width);
    setFrame(before);
}

void ZQPathGraphic::setStrokeColor(const std::optional<platform::Color>& color)
{
    if (color == m_StrokeColor)
        return;
    ZQGraphic::setStrokeColor(color);
    invalidateLayer();
}

void ZQPathGraphic::setFillColor(const std::optional<platform::Color>& color)
{
    if (color == m_fillColor)
        return;
    ZQGraphic::setFillColor(color);
    invalidateLayer();
}

void ZQPathGraphic::setFrameSizeConstrainResizeSubgraphics(Size size, bool constrain,
                                                           bool resizeSubgraphics)
{
    if (size == m_Frame.size)
        return;
    ZQGraphic::setFrameSizeConstrainResizeSubgraphics(size, constrain, resizeSubgraphics);
    invalidateLayer();
    dropPathCache();
}

bool ZQPathGraphic::hitTestWithBoundingPath(Point point, bool withBoundingPath) const
{
    if (withBoundingPath)
        return ZQGraphic::hitTestWithBoundingPath(point, true);
    if (hidden())
        return false;
    const Point local = convertPointFromGraphic(point, supergraphic());
    if (!audioFile().isEmpty() && platform::containsPoint(audioCornerIconRect(), local))
        return true;
    if (!URL().isEmpty() && platform::containsPoint(URLCornerIconRect(), local))
        return true;
    // The stretched outline lies within the bounds, and no mode reaches farther from it than
    // one stroke width.
    const float reach = std::fabs(strokeWidth());
    if (!platform::containsPoint(platform::insetBy(bounds(), -reach - 1, -reach - 1), local))
        return false;
    const auto outline = path();
    if (!outline)
        return false;
    int mode = ZQPathStroke;
    if (drawsFill()) {
        const auto fill = fillColor();
        mode = fill && fill->a != 0 ? ZQPathFillStroke : ZQPathStroke;
    }
    return pathContainsPointForModeStrokeWidth(*outline, local, mode, strokeWidth());
}

Size ZQPathGraphic::constrainSizeWithStrokeWidth(Size size, float)
{
    return size;
}

Size ZQPathGraphic::constrainSizeWithOption(Size size, int option) const
{
    return ZQGraphic::constrainSizeWithOption(constrainSizeWithStrokeWidth(size, strokeWidth()),
                                              option);
}

// ---- Coding and copying ----------------------------------------------------------------

void ZQPathGraphic::encodeWithCoder(KeyedEncoder& coder) const
{
    ZQGraphic::encodeWithCoder(coder);
    const float w = m_StrokeWidth;
    Rect inset = platform::makeRect(m_Frame.origin.x + w, m_Frame.origin.y + w,
                                    m_Frame.size.width - 2 * w, m_Frame.size.height - 2 * w);
    if (ArchivedFrame_ && ArchivedFrame_->frame == m_Frame && ArchivedFrame_->strokeWidth == w)
        inset = ArchivedFrame_->inset;
    coder.encodeString(platform::toString(inset), "zqi_frame");
    // An outline read from an archive and not resized since is written as it was read:
    // stretching it again would move its points by the rounding of the printed decimals
    // (most where control points lie far outside the bounds), so every copy and paste
    // would move it a little. Reading stretches it into the frame either way.
    std::optional<BezierPath> asRead;
    {
        std::lock_guard lock(LayerMutex_);
        if (OriginalPath_ && ArchivedOutlineSize_ == m_Frame.size)
            asRead = OriginalPath_;
    }
    if (asRead) {
        coder.encodePath(*asRead, "zqi_path");
    } else if (const auto stretched = path()) {
        const Rect b = stretched->bounds();
        AffineTransform toOrigin;
        toOrigin.translate(-b.origin.x, -b.origin.y);
        coder.encodePath(stretched->transformed(toOrigin), "zqi_path");
    }
    coder.encodeInt(HeadStyle_, "head_style");
    coder.encodeInt(TailStyle_, "tail_style");
}

void ZQPathGraphic::initWithCoder(KeyedDecoder& coder)
{
    ZQGraphic::initWithCoder(coder);
    const float w = m_StrokeWidth;
    const bool wasResizable = resizable(), wasMovable = movable();
    storeFlag(Resizable, true);
    storeFlag(Movable, true);
    const Rect inset = m_Frame;
    setFrame(platform::makeRect(m_Frame.origin.x - w, m_Frame.origin.y - w,
                                m_Frame.size.width + 2 * w, m_Frame.size.height + 2 * w));
    ArchivedFrame_ = ArchivedFrame{inset, m_Frame, w};
    storeFlag(Resizable, wasResizable);
    storeFlag(Movable, wasMovable);
    setHeadStyle(coder.decodeInt("head_style"));
    setTailStyle(coder.decodeInt("tail_style"));
    setWantsLayer(true);
    setPath(coder.decodePath("zqi_path"));
    {
        std::lock_guard lock(LayerMutex_);
        if (OriginalPath_)
            ArchivedOutlineSize_ = m_Frame.size;
    }
    drawHighlightPath_ = false;
}

std::shared_ptr<ZQGraphic> ZQPathGraphic::copyWithZone() const
{
    auto copy = copyWithoutPath();
    if (copy) {
        const auto stretched = path();
        copy->setPath(stretched ? std::optional<BezierPath>(*stretched) : std::nullopt);
    }
    return copy;
}

std::shared_ptr<ZQPathGraphic> ZQPathGraphic::copyWithoutPath() const
{
    auto copy = std::dynamic_pointer_cast<ZQPathGraphic>(ZQGraphic::copyWithZone());
    if (copy) {
        copy->setHeadStyle(HeadStyle_);
        copy->setTailStyle(TailStyle_);
        copy->setWantsLayer(wantsLayer());
    }
    return copy;
}

std::string ZQPathGraphic::xmlClassName() const
{
    return "path_graphic";
}

} // namespace quillray
