/*
 * Draws, hit-tests and tracks the handles shown on a selected graphic. The flow starts from one
 * virtual call that yields a handle's square in view coordinates: drawing, hit test, redraw
 * request and cursor rectangle all work from that square, so a box handle only has to say where
 * its anchor lies. A press goes to the tracking method, which notes the state of the whole
 * selection first and then recomputes it from that start on each drag event. Ovals, pictures and
 * turned cursors are made once and kept in bounded or per-folder stores; the first two are shared
 * by all handles behind mutexes, the cursors belong to one handle.
 */
#include "annotation/editor/ZQBoxGraphicHandle.h"

#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/editor/ZQEventSource.h"
#include "annotation/editor/ZQPushedCursor.h"
#include "annotation/model/ZQGraphic.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace quillray {

using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

// Each handle class T gets its own static here. The pointer is never deleted, so no handle is
// destroyed at exit. The first request builds a QPixmap for the cursor, so a QGuiApplication must
// exist by then.
template <class T>
const std::shared_ptr<T>& sharedInstance()
{
    // Made on first request and kept for the life of the process.
    static const auto* instance = new std::shared_ptr<T>(std::make_shared<T>());
    return *instance;
}

} // namespace

// ---- Shared behaviour ---------------------------------------------------------------------

ZQStandardGraphicHandle::ZQStandardGraphicHandle()
    : Cursor_(QPixmap::fromImage(pointingHandImage()), 6, 1)
{
}

ZQStandardGraphicHandle::~ZQStandardGraphicHandle() = default;

QImage ZQStandardGraphicHandle::pointingHandImage()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn over it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // A raised forefinger over a closed hand, the fingertip at (6, 1).
    const QPolygonF hand({QPointF(5, 1), QPointF(7.5, 1), QPointF(7.5, 7), QPointF(13, 8), QPointF(13, 13),
                          QPointF(11, 15), QPointF(6, 15), QPointF(3, 11), QPointF(2.5, 8.5), QPointF(5, 9)});
    p.drawPolygon(hand);
    return image;
}

// The point goes from window to view to canvas before the offset is taken off. Snapping comes
// last, so that the graphic's point lands on the grid and not the pointer: with an offset of 5, an
// event at canvas x 125 gives 120, and 120 is what gets snapped.
Point ZQStandardGraphicHandle::calculatePointFromEventOffsetInEditor(const ZQEvent& event, Size offset,
                                                                     ZQCanvasEditor& editor)
{
    Point p = editor.convertPointToCanvas(editor.convertPointFromWindow(event.locationInWindow));
    p = Point{p.x - offset.width, p.y - offset.height};
    return editor.snapsToGrid() ? editor.snapsPointToGrid(p) : p;
}

// With this empty rectangle the base class is never hit, since no point is both at or past its
// minimum and below its maximum.
Rect ZQStandardGraphicHandle::handleRectInViewForGraphic(ZQCanvasEditor&, ZQGraphic&)
{
    return Rect{};
}

// Half-open on both axes: a square from 10 to 22 contains 10 but not 22, so two squares that share
// an edge never both claim a point on it.
bool ZQStandardGraphicHandle::squareContainsPoint(const Rect& square, Point p)
{
    return p.x >= platform::minX(square) && p.x < platform::maxX(square) && p.y >= platform::minY(square) &&
           p.y < platform::maxY(square);
}

// For example, the point (100, 50) with size 12 x 12 gives a square from (94, 44) to (106, 56).
Rect ZQStandardGraphicHandle::squareAround(Point viewPoint, Size size)
{
    return platform::makeRect(viewPoint.x - size.width / 2, viewPoint.y - size.height / 2, size.width,
                              size.height);
}

// The square comes from the virtual call, so a subclass that overrides only
// handleRectInViewForGraphic is hit where it is drawn.
bool ZQStandardGraphicHandle::hitTestInViewForGraphic(Point viewPoint, ZQCanvasEditor& view, ZQGraphic& graphic)
{
    return squareContainsPoint(handleRectInViewForGraphic(view, graphic), viewPoint);
}

namespace {

const QColor& ovalFill()
{
    static const QColor color = QColor::fromRgbF(0.56f, 0.78f, 1.0f, 1.0f);
    return color;
}
const QColor& ovalStroke()
{
    static const QColor color = QColor::fromRgbF(0.02f, 0.26f, 1.0f, 1.0f);
    return color;
}

// Leaves its brush and pen set on the painter, so callers either save the state around it or use a
// painter of their own. The stroke is centred on the outline and reaches half a unit beyond the
// square passed in.
void drawOval(QPainter& painter, const QRectF& square)
{
    painter.setBrush(ovalFill());
    painter.setPen(QPen(ovalStroke(), 1.0));
    painter.drawEllipse(square);
}

// Where a copied picture lands on the device: whole device pixels only, nothing turned,
// scaled, faded or composed otherwise.
bool copiesInWholePixels(const QPainter& painter)
{
    // The transform types are ordered, with only "none" and "translate" up to TxTranslate, so one
    // comparison rules out scaling, rotation and shear. A shift that is not a number fails the
    // rounding test too, as it does not equal itself.
    const QTransform m = painter.deviceTransform();
    return m.type() <= QTransform::TxTranslate && m.dx() == std::round(m.dx()) && m.dy() == std::round(m.dy())
        && painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

// The oval drawn once for each size, smoothing and place within a device pixel (to 1/16 of a
// pixel, left and up) and copied from then on: a large selection shows thousands of them on
// every paint.
class OvalStamps {
public:
    static constexpr int steps = 16;

    // The stamp and where its top-left pixel goes, for the square in device coordinates.
    const QImage& stamp(const QRectF& square, bool smooth, QPoint& at)
    {
        // The position is cut down to a sixteenth; the small addend keeps a value that rounding
        // left just under a step from falling to the step before. For x = 10.5, fx is 10.5, ox is
        // 10 and px is 8, so the stamp starts at 10 - 2 = 8 with the oval at 2.5 inside it. Floor
        // also works left of zero: -0.25 gives ox = -1 and px = 12.
        const double fx = std::floor(square.x() * steps + 1e-6) / steps;
        const double fy = std::floor(square.y() * steps + 1e-6) / steps;
        const double ox = std::floor(fx), oy = std::floor(fy);
        const int px = int((fx - ox) * steps), py = int((fy - oy) * steps);
        Key key{float(square.width()), float(square.height()), px, py, smooth};
        at = QPoint(int(ox) - margin, int(oy) - margin);
        if (const auto it = stamps_.find(key); it != stamps_.end())
            return it->second;
        // Emptying the store invalidates every reference handed out before, so a caller must
        // finish with one stamp before asking for the next.
        if (stamps_.size() >= maximumKept)
            stamps_.clear();
        // The extra pixel takes up the fraction by which the oval is shifted. A square 11 wide
        // gives an image 11 + 4 + 1 = 16 wide.
        QImage image(int(std::ceil(square.width())) + 2 * margin + 1, int(std::ceil(square.height())) + 2 * margin + 1,
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, smooth);
        drawOval(p, QRectF(margin + (fx - ox), margin + (fy - oy), square.width(), square.height()));
        // The painter has to let go of the image before it is moved into the map.
        p.end();
        return stamps_.emplace(key, std::move(image)).first->second;
    }

private:
    // Room for the pen's half width and smoothing around the square.
    static constexpr int margin = 2;
    // With squares limited to 64 by the caller, the largest stamp is 69 x 69 pixels of 4 bytes, so
    // a full store stays near 19.5 MB of pixels.
    static constexpr std::size_t maximumKept = 1024;
    using Key = std::tuple<float, float, int, int, bool>;
    std::map<Key, QImage> stamps_;
};

} // namespace

void ZQStandardGraphicHandle::drawInViewForGraphic(QPainter& painter, ZQCanvasEditor& view, ZQGraphic& graphic)
{
    // The inset makes room for half the stroke: a 12-wide square gives an 11-wide oval, which with
    // its stroke of 1 fills the 12 exactly.
    const Rect square = platform::insetBy(handleRectInViewForGraphic(view, graphic), 0.5f, 0.5f);
    drawOvalInSquare(painter, platform::toQRectF(square));
}

void ZQStandardGraphicHandle::drawOvalInSquare(QPainter& painter, const QRectF& square)
{
    // A position that is not finite must not get further, because converting it to an int for the
    // stamp's pixel would be undefined.
    if (square.isEmpty() || !std::isfinite(square.x()) || !std::isfinite(square.y()))
        return;
    // A device the copy would not match, or an oval too large to keep, is drawn as it is.
    if (!copiesInWholePixels(painter) || square.width() > 64 || square.height() > 64) {
        // Only this path changes the painter's pen, brush and hints, so only it needs the saved
        // state; the copy below leaves them alone.
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        drawOval(painter, square);
        painter.restore();
        return;
    }
    // The lock is held until the stamp has been drawn, not just found: the reference points into
    // the store, and another thread's request could empty it in between.
    static std::mutex mutex;
    static OvalStamps stamps;
    std::lock_guard lock(mutex);
    // The stamp is chosen in device coordinates and placed in the painter's. With a shift of 100
    // and a square at x = 10.5, the device position is 110.5 and the stamp starts at 108, which is
    // 8 for the painter; the oval, 2.5 into the stamp, is back at 10.5.
    const QTransform m = painter.deviceTransform();
    QPoint at;
    const QImage& stamp =
        stamps.stamp(square.translated(m.dx(), m.dy()), painter.testRenderHint(QPainter::Antialiasing), at);
    // The painter only shifts by whole pixels: the stamp lands on the device pixel it was made for.
    painter.drawImage(QPointF(at.x() - m.dx(), at.y() - m.dy()), stamp);
}

// The name must not be null, since it is turned into a string view. When no image could be loaded,
// nothing is drawn and the painter is untouched.
void ZQStandardGraphicHandle::drawPicture(QPainter& painter, const char* name, const Rect& square)
{
    // Each name is looked up once in each resource folder, found or not: a selection draws the
    // picture on every one of its graphics, and a missing file would be looked for on the disk
    // each time.
    static std::mutex mutex;
    // Keyed by folder first, then by name, so a changed resource path gets its own pictures and
    // does not show those of the old folder. The transparent comparison allows the lookup by
    // string view without building a string. Nothing is ever removed.
    static std::map<std::string, std::map<std::string, QImage, std::less<>>, std::less<>> pictures;
    QImage image;
    {
        std::lock_guard lock(mutex);
        const std::string& folder = platform::Services::get<platform::Bundle>().resourcePath();
        auto inFolder = pictures.find(folder);
        if (inFolder == pictures.end())
            inFolder = pictures.emplace(folder, std::map<std::string, QImage, std::less<>>{}).first;
        auto it = inFolder->second.find(std::string_view(name));
        if (it == inFolder->second.end()) {
            // Kept in the form the painter draws from, so that no copy is converted per draw.
            QImage picture = ZQGraphic::cornerIconImage(name);
            if (!picture.isNull())
                picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            // A null image is stored as well; that entry is what stops the next draw from looking
            // for a missing file again.
            it = inFolder->second.emplace(name, std::move(picture)).first;
        }
        // QImage shares its pixels on copy, so this is cheap and lets the drawing below run
        // without the lock.
        image = it->second;
    }
    if (image.isNull())
        return;
    // A painter already set as the picture wants it draws it without a saved state; a
    // picture of the square's size on a painter that only shifts is copied as it is.
    if (!painter.testRenderHint(QPainter::SmoothPixmapTransform)
        && painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1.0) {
        // An image whose pixel size equals the square's, such as 12 x 12 in a 12 x 12 square,
        // needs no scaling and is placed by its corner; any other size is stretched to fill the
        // square.
        const QRectF target = platform::toQRectF(square);
        if (target.size() == QSizeF(image.size()) && painter.deviceTransform().type() <= QTransform::TxTranslate)
            painter.drawImage(target.topLeft(), image);
        else
            painter.drawImage(target, image);
        return;
    }
    // The hint is turned off so that a scaled picture takes the nearest pixels and is not blurred,
    // and full opacity with plain composition keeps a caller's fading or mode from affecting the
    // handle.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(platform::toQRectF(square), image);
    painter.restore();
}

// Covers only the square where the handle is at the time of the call, not where it stood before a
// change to the graphic.
void ZQStandardGraphicHandle::setNeedsDisplayInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic)
{
    view.setNeedsDisplayOverPageInRect(handleRectInViewForGraphic(view, graphic));
}

// The cursor is chosen through the virtual call, so corner handles register theirs with the flips
// taken into account.
void ZQStandardGraphicHandle::resetCursorRectsInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic)
{
    view.addCursorRect(handleRectInViewForGraphic(view, graphic), rotateCursorForGraphic(graphic));
}

// The result is no larger than the source, so whatever the turn carries past the edges is cut off.
QImage ZQStandardGraphicHandle::turnedCursorImage(const QImage& image, float angle, int quarterTurns)
{
    QImage turned(image.size(), QImage::Format_ARGB32_Premultiplied);
    turned.fill(Qt::transparent);
    QPainter p(&turned);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const double w = image.width(), h = image.height();
    // Qt applies the transform added last to the points first: the image's middle is moved to the
    // origin, turned there and moved back. Without the two shifts it would swing around its
    // top-left corner.
    p.translate(w / 2, h / 2);
    // Clockwise on screen by the angle (Qt's y axis points down), a quarter back per turn.
    p.rotate(double(angle) - 90.0 * quarterTurns);
    p.translate(-w / 2, -h / 2);
    p.drawImage(QPointF(0, 0), image);
    return turned;
}

// The key is the angle's bit pattern and not the float, so even an angle that is not a number
// keeps the map's ordering valid. Two angles share a cursor only when they are bit for bit the
// same.
QCursor ZQStandardGraphicHandle::turnedCursor(float angle, int quarterTurns) const
{
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof angle);
    std::memcpy(&bits, &angle, sizeof bits);
    const auto key = std::make_pair(bits, quarterTurns);
    if (const auto it = turned_.find(key); it != turned_.end())
        return it->second;
    // Graphics turned by many different angles: the oldest turns are let go together.
    if (turned_.size() >= maximumKeptTurns)
        turned_.clear();
    const QImage image = turnedCursorImage(Cursor_.pixmap().toImage(), angle, quarterTurns);
    const QCursor cursor(QPixmap::fromImage(image), Cursor_.hotSpot().x(), Cursor_.hotSpot().y());
    turned_.emplace(key, cursor);
    return cursor;
}

QCursor ZQStandardGraphicHandle::rotateCursorForGraphic(const ZQGraphic& graphic) const
{
    return turnedCursor(graphic.angle(), 0);
}

void ZQStandardGraphicHandle::setCursor(const QCursor& cursor)
{
    // Setting the same cursor again returns early and keeps the turned copies. Pixmaps are
    // compared by cache key, which avoids comparing pixels; equal-looking pixmaps made separately
    // count as different.
    if (cursor.shape() == Cursor_.shape() && cursor.hotSpot() == Cursor_.hotSpot() &&
        cursor.pixmap().cacheKey() == Cursor_.pixmap().cacheKey())
        return;
    Cursor_ = cursor;
    // The kept turns were made from the old cursor's image and would otherwise go on being shown.
    turned_.clear();
}

// The arc cosine only covers 0 to 180, so the sign of dyUp picks the half: straight below (0, -1)
// gives 90, while straight above (0, 1) also gives 90 and becomes 360 - 90 = 270.
std::optional<float> ZQStandardGraphicHandle::rotationAngleOfOffset(double dx, double dyUp)
{
    const double r = std::sqrt(dx * dx + dyUp * dyUp);
    // Written as a negated comparison so that a length that is not a number is turned away along
    // with zero.
    if (!(r > 0) || !std::isfinite(r))
        return std::nullopt;
    // Rounding can push the quotient slightly past 1, where the arc cosine has no value; the clamp
    // prevents that.
    const float t = float(std::acos(std::clamp(dx / r, -1.0, 1.0)) * 180.0 / M_PI);
    return dyUp > 0 ? 360.0f - t : t;
}

// The centre is brought into window coordinates, through the view, so that it can be compared with
// the event's point directly.
std::optional<float> ZQRotationAngleFromInViewForGraphic(QPointF windowPoint, ZQCanvasEditor& editor,
                                                         const ZQGraphic& graphic)
{
    const QPointF c = editor.convertPointToWindow(editor.convertPointFromCanvas(graphic.center()));
    // Window coordinates run downward; the angle is measured with y upward.
    return ZQStandardGraphicHandle::rotationAngleOfOffset(windowPoint.x() - c.x(), c.y() - windowPoint.y());
}

void ZQTrackRotation(const ZQEvent& mouseDown, ZQCanvasEditor& editor, ZQGraphic& graphic, ZQEventSource* source)
{
    if (!source)
        return;
    // Holds the clicked graphic for the whole drag, because the callback keeps measuring against
    // its centre by reference.
    const std::shared_ptr<ZQGraphic> clicked = graphic.sharedSelf();
    // The list is copied and the start angles are stored in the same order, so an index means the
    // same graphic in both for the whole drag.
    const auto selection = editor.selectedGraphics();
    std::vector<float> startAngles;
    for (const auto& g : selection)
        startAngles.push_back(g->angle());
    // An event exactly on the centre gives no direction: it is skipped, and when the press
    // itself was there the first event with a direction sets where the turn starts.
    std::optional<float> a0 = ZQRotationAngleFromInViewForGraphic(mouseDown.locationInWindow, editor, graphic);
    ZQPushedCursor cursor{QCursor(Qt::ClosedHandCursor)};
    // The callback captures local variables by reference and must not be called after this
    // function has returned.
    source->trackLeftDrags(mouseDown, [&](const ZQEvent& e) {
        const std::optional<float> a = ZQRotationAngleFromInViewForGraphic(e.locationInWindow, editor, graphic);
        if (!a)
            return;
        if (!a0) {
            a0 = a;
            return;
        }
        // The change is measured from the press and applied to the start angles, so rounding does
        // not build up over many events. Adding 360 keeps the sum from going negative where the
        // pointer crosses the zero direction: from 350 to 10, d is -340, and a graphic that began
        // at 5 gets 5 - 340 + 360 = 25, a turn of 20.
        const float d = *a - *a0;
        for (std::size_t i = 0; i < selection.size(); ++i)
            selection[i]->setAngle(std::fmod(startAngles[i] + d + 360.0f, 360.0f));
    });
}

// ---- Box handles --------------------------------------------------------------------------

Rect ZQBoxGraphicHandle::handleRectInViewForGraphic(ZQCanvasEditor& view, ZQGraphic& graphic)
{
    // The anchor is converted to view coordinates before the square is built around it; the size
    // is never scaled.
    return squareAround(view.convertPointFromCanvas(anchor(graphic)), defaultHandleSize());
}

void ZQBoxGraphicHandle::drawInSquare(QPainter& painter, const Rect& square)
{
    drawOvalInSquare(painter, platform::toQRectF(platform::insetBy(square, 0.5f, 0.5f)));
}

// Works out the square and leaves the look to the virtual drawInSquare, which is where the two
// picture handles differ from the ovals.
void ZQBoxGraphicHandle::drawInViewForGraphic(QPainter& painter, ZQCanvasEditor& view, ZQGraphic& graphic)
{
    drawInSquare(painter, handleRectInViewForGraphic(view, graphic));
}

// The graphic passed in only decides the cursor; the resizing runs over the editor's selection as
// it was at the press.
void ZQBoxGraphicHandle::trackMouseInViewForGraphicWithEventSource(const ZQEvent& mouseDown, ZQCanvasEditor& view,
                                                                   ZQGraphic& graphic, ZQEventSource* source)
{
    if (!source)
        return;
    const Point p0 = view.convertPointToCanvas(view.convertPointFromWindow(mouseDown.locationInWindow));
    const auto selection = view.selectedGraphics();
    std::vector<Size> offsets;
    for (const auto& g : selection) {
        // Measured against draggedPoint and not the anchor, since that is the point setAnchor
        // places; otherwise the edge would jump by the gap between them on the first event. A
        // press at (103, 52) on a point at (100, 50) gives the offset (3, 2), and a drag to (123,
        // 62) then sets (120, 60).
        const Point a = draggedPoint(*g);
        offsets.push_back(Size{p0.x - a.x, p0.y - a.y});
    }
    ZQPushedCursor cursor(rotateCursorForGraphic(graphic));
    source->trackLeftDrags(mouseDown, [&](const ZQEvent& e) {
        // Each graphic has its own offset and is snapped on its own, so with the grid on, the
        // distances between the selected graphics' anchors may change.
        for (std::size_t i = 0; i < selection.size(); ++i)
            setAnchor(*selection[i], calculatePointFromEventOffsetInEditor(e, offsets[i], view));
    });
}

// A flip in one direction swaps which diagonal a corner lies on, so the cursor goes back a
// quarter: angle 30 with one flip is drawn at -60. Two flips give a half turn. Edge handles ignore
// flips.
QCursor ZQBoxGraphicHandle::rotateCursorForGraphic(const ZQGraphic& graphic) const
{
    int turns = 0;
    if (isCorner()) {
        turns += graphic.flippedVertically() ? 1 : 0;
        turns += graphic.flippedHorizontally() ? 1 : 0;
    }
    return turnedCursor(graphic.angle(), turns);
}

namespace {

// The point of the local bounds at the fractions (0 = min, 0.5 = middle, 1 = max), in canvas space.
Point boundsPoint(const ZQGraphic& graphic, float fx, float fy)
{
    const Rect b = graphic.bounds();
    // The comparisons are exact, which works because the fractions are passed as the literals 0,
    // 0.5 and 1; any other value would be taken as the middle.
    const float x = fx == 0 ? platform::minX(b) : fx == 1 ? platform::maxX(b) : platform::midX(b);
    const float y = fy == 0 ? platform::minY(b) : fy == 1 ? platform::maxY(b) : platform::midY(b);
    return graphic.convertPointToGraphic(Point{x, y}, nullptr);
}

} // namespace

// Generates the shared instance, the getter and setter of the anchor and the dragged point for one
// handle class. The getter, setter and fractions must name the same place, or a drag would measure
// its offset from one point and move another.
#define ZQ_BOX_HANDLE_IMPL(Class, shared, getter, setter, fx, fy)                               \
    const std::shared_ptr<Class>& Class::shared() { return sharedInstance<Class>(); }          \
    Point Class::anchor(const ZQGraphic& graphic) const { return graphic.getter(); }            \
    void Class::setAnchor(ZQGraphic& graphic, Point p) const { graphic.setter(p); }             \
    Point Class::draggedPoint(const ZQGraphic& graphic) const { return boundsPoint(graphic, fx, fy); }

// The fraction 0 for y is the top edge and 1 the bottom. For bounds at (10, 20) of size 100 x 40,
// the bottom-left pair (0, 1) gives the local point (10, 60).
ZQ_BOX_HANDLE_IMPL(ZQTopLeftGraphicHandle, sharedTopLeftGraphicHandle, topLeft, setTopLeft, 0, 0)
ZQ_BOX_HANDLE_IMPL(ZQCenterLeftGraphicHandle, sharedCenterLeftGraphicHandle, centerLeft, setCenterLeft, 0, 0.5f)
ZQ_BOX_HANDLE_IMPL(ZQBottomLeftGraphicHandle, sharedBottomLeftGraphicHandle, bottomLeft, setBottomLeft, 0, 1)
ZQ_BOX_HANDLE_IMPL(ZQCenterBottomGraphicHandle, sharedCenterBottomGraphicHandle, centerBottom, setCenterBottom,
                   0.5f, 1)
ZQ_BOX_HANDLE_IMPL(ZQCenterRightGraphicHandle, sharedCenterRightGraphicHandle, centerRight, setCenterRight, 1, 0.5f)
ZQ_BOX_HANDLE_IMPL(ZQBottomRightGraphicHandle, sharedBottomRightGraphicHandle, bottomRight, setBottomRight, 1, 1)
ZQ_BOX_HANDLE_IMPL(ZQCenterTopGraphicHandle, sharedCenterTopGraphicHandle, centerTop, setCenterTop, 0.5f, 0)
ZQ_BOX_HANDLE_IMPL(ZQTopRightGraphicHandle, sharedTopRightGraphicHandle, topRight, setTopRight, 1, 0)

#undef ZQ_BOX_HANDLE_IMPL

void ZQCenterTopGraphicHandle::drawInSquare(QPainter& painter, const Rect& square)
{
    // The picture gets the whole square, without the half-unit inset of the oval, as it has no
    // stroke to make room for.
    drawPicture(painter, "rotate_10x10.png", square);
}

void ZQCenterTopGraphicHandle::trackMouseInViewForGraphicWithEventSource(const ZQEvent& mouseDown,
                                                                         ZQCanvasEditor& view, ZQGraphic& graphic,
                                                                         ZQEventSource* source)
{
    // Replaces the resizing of the base class, so a drag here never calls this class's setAnchor.
    ZQTrackRotation(mouseDown, view, graphic, source);
}

std::optional<float> ZQCenterTopGraphicHandle::rotationAngleFromInViewForGraphic(QPointF windowPoint,
                                                                                 ZQCanvasEditor& view,
                                                                                 const ZQGraphic& graphic) const
{
    return ZQRotationAngleFromInViewForGraphic(windowPoint, view, graphic);
}

void ZQTopRightGraphicHandle::drawInSquare(QPainter& painter, const Rect& square)
{
    drawPicture(painter, "delete_10x10.png", square);
}

// Works without an event source, unlike the other box handles, which do nothing when it is null.
// The clicked graphic is not passed on either: what is deleted is decided by the editor.
void ZQTopRightGraphicHandle::trackMouseInViewForGraphicWithEventSource(const ZQEvent&, ZQCanvasEditor& view,
                                                                        ZQGraphic&, ZQEventSource*)
{
    // The press alone deletes; nothing waits for the button to go up.
    view.delete_();
}

// Each call builds a new vector, but its pointers lead to the same shared instances, so a cursor
// set on one of them applies wherever that handle is used.
std::vector<std::shared_ptr<ZQGraphicHandle>> allBoxGraphicHandles()
{
    return {
        ZQTopLeftGraphicHandle::sharedTopLeftGraphicHandle(),
        ZQCenterLeftGraphicHandle::sharedCenterLeftGraphicHandle(),
        ZQTopRightGraphicHandle::sharedTopRightGraphicHandle(),
        ZQBottomLeftGraphicHandle::sharedBottomLeftGraphicHandle(),
        ZQCenterTopGraphicHandle::sharedCenterTopGraphicHandle(),
        ZQCenterBottomGraphicHandle::sharedCenterBottomGraphicHandle(),
        ZQCenterRightGraphicHandle::sharedCenterRightGraphicHandle(),
        ZQBottomRightGraphicHandle::sharedBottomRightGraphicHandle(),
    };
}

} // namespace quillray
