/*
 * Holds one page: a root graphic that contains the drawing, a size, a background image, a shade
 * rectangle and a cached thumbnail. Queries and drawing are passed on to the root. Setters that
 * change what is drawn lead to invalidate(), which tells listeners and drops the thumbnail, to be
 * drawn again when next asked for. Undoable setters register their own inverse through recordUndo
 * before they store the new value. A page is ready for use once initWithSize or initWithCoder has
 * run, as these make the root and link it back to the page.
 */
#include "annotation/model/ZQCanvas.h"

#include "annotation/model/KeyedDecoder.h"
#include "annotation/model/KeyedEncoder.h"
#include "annotation/model/ZQClassRegistry.h"
#include "annotation/model/ZQFitSizeInRect.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQLocalizedString.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/NumberText.h"
#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UndoManager.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillray {

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

void post(const char* name, const void* sender, platform::UserInfo info = {})
{
    platform::Services::get<platform::NotificationCenter>().post(name, sender, std::move(info));
}

bool heard(const char* name, const void* sender)
{
    return platform::Services::get<platform::NotificationCenter>().hasObserver(name, sender);
}

// Stricter than setSize, which accepts zero: a page without area may exist, but no image can be
// made of it.
bool usableSize(Size s)
{
    return std::isfinite(s.width) && std::isfinite(s.height) && s.width > 0 && s.height > 0;
}

} // namespace

ZQCanvas::ZQCanvas() = default;

ZQCanvas::~ZQCanvas()
{
    // The root may be held elsewhere and outlive the page, so its link back to the page is cut
    // first.
    if (m_ContentGraphic)
        m_ContentGraphic->clearCanvasLinkOnDealloc();
    m_ContentGraphic.reset();
    // The registered inverses capture this as a raw pointer; left in the manager, a later undo
    // would call into a destroyed page.
    if (UndoManager_)
        UndoManager_->removeAllActionsWithTarget(this);
}

std::shared_ptr<ZQCanvas> ZQCanvas::create(Size size)
{
    auto page = std::make_shared<ZQCanvas>();
    page->initWithSize(size);
    return page;
}

void ZQCanvas::initWithSize(Size size)
{
    m_ContentGraphic = ZQGraphic::create(Rect{{0, 0}, size});
    m_ContentGraphic->setCanvas(this);
    m_Size = size;
    UpdateEnabled_ = true;
    PurgeThumbnailOnInvalidate_ = true;
    ShadeOpacity_ = 1.0f;
    // A new page has no undo manager yet, so this setter records no step.
    setTitle(ZQLocalizedString("Untitled"));
}

std::shared_ptr<ZQCanvas> ZQCanvas::copyWithZone() const
{
    // Made by class id rather than by a fixed type, so that a subclass with an id of its own is
    // copied as that subclass. initWithSize must follow before the setters, since
    // setContentGraphic fits the copied root to the new page's size.
    auto page = std::dynamic_pointer_cast<ZQCanvas>(ZQClassRegistry::shared().make(xmlClassName()));
    if (!page)
        PLATFORM_FAIL("class id is not registered: " + xmlClassName());
    page->initWithSize(m_Size);
    if (m_ContentGraphic)
        page->setContentGraphic(m_ContentGraphic->copyWithZone());
    page->setTitle(Title_);
    page->setIdentifier(Identifier_);
    // copy() gives the new page its own pixels and thus another cacheKey, by which
    // setBackgroundImage tells images apart.
    page->setBackgroundImage(BackgroundImage_.copy());
    page->setBackgroundMode(BackgroundMode_);
    {
        std::lock_guard lock(thumbnailLock_);
        std::lock_guard other(page->thumbnailLock_);
        page->Thumbnail_ = Thumbnail_; // shared, not copied
    }
    page->setShadeRect(ShadeRect_);
    return page;
}

void ZQCanvas::encodeWithCoder(KeyedEncoder& coder) const
{
    coder.encodeObject(m_ContentGraphic.get(), "zqi_root_graphic");
    coder.encodeString(platform::toString(m_Size), "zqi_size");
    coder.encodeString(Title_, "zqi_title");
    coder.encodeString(platform::toString(ShadeRect_), "zqi_shade_rect");
    // A number element; the double is the one the float's shortest text names, so 0.3 is
    // written "0.3" and reads back as the same float.
    coder.encodeNumber(platform::numbers::parseDouble(platform::numbers::shortest(ShadeOpacity_))
                           .value_or(0.0),
                       "zqi_shade_opacity");
    coder.encodeString(Identifier_, "zqi_identifier");
    // Images carry no flipped mark here: they are always stored upright and written directly.
    coder.encodeImage(BackgroundImage_, "zqi_background_image");
    coder.encodeInt(BackgroundMode_, "zqi_background_mode");
    // Writing a page may draw it: thumbnail() renders when nothing is cached. A page without area
    // gives a null image, which writes nothing.
    coder.encodeImage(thumbnail(), "zqi_thumbnail");
}

void ZQCanvas::initWithCoder(KeyedDecoder& coder)
{
    auto root = std::dynamic_pointer_cast<ZQGraphic>(coder.decodeObject("zqi_root_graphic"));
    m_Size = platform::sizeFromString(coder.decodeString("zqi_size").value_or(std::string()));
    // A root that already has a parent belongs inside another graphic and is replaced as well. The
    // size is decoded before this because the replacement is made to fill it.
    if (!root || root->supergraphic()) // an archive without a usable root still gives a page
        root = ZQGraphic::create(Rect{{0, 0}, m_Size});
    m_ContentGraphic = root;
    m_ContentGraphic->setCanvas(this);
    UpdateEnabled_ = true;
    PurgeThumbnailOnInvalidate_ = true;
    Title_ = coder.decodeString("zqi_title").value_or(std::string());
    ShadeRect_ = platform::rectFromString(coder.decodeString("zqi_shade_rect").value_or(std::string()));
    // The presence of this key also decides below where the thumbnail comes from: with it the
    // archived picture is read, without it one is drawn.
    const bool hasShadeOpacity = coder.containsValueForKey("zqi_shade_opacity");
    ShadeOpacity_ = 1.0f;
    if (hasShadeOpacity) {
        const float opacity = coder.decodeFloat("zqi_shade_opacity");
        ShadeOpacity_ = std::isfinite(opacity) ? opacity : 0.0f;
    }
    setIdentifier(coder.decodeString("zqi_identifier"));
    setBackgroundImage(coder.decodeImage("zqi_background_image"));
    const int mode = coder.decodeInt("zqi_background_mode");
    // Mode 4 is read as 0, which stretches the image over the page; backgroundImageRects has no
    // case for 4 and would draw nothing.
    setBackgroundMode(mode == 4 ? 0 : mode);
    if (hasShadeOpacity) {
        // Stored after the background setters, which invalidate the page and would purge it again.
        // A null image does no harm here, since thumbnail() then draws one on demand.
        std::lock_guard lock(thumbnailLock_);
        Thumbnail_ = coder.decodeImage("zqi_thumbnail");
    } else {
        // Called only to fill the cache; the returned image is not needed.
        thumbnail();
    }
}

// ---- Root graphic and queries ---------------------------------------------------------------

void ZQCanvas::setContentGraphic(const std::shared_ptr<ZQGraphic>& graphic)
{
    if (!graphic || graphic == m_ContentGraphic)
        return;
    // The old root is unlinked before it is replaced, or anyone still holding it would have a
    // graphic that points to a page it has left. The new root takes the page's size whatever its
    // own was. No undo step is recorded.
    if (m_ContentGraphic)
        m_ContentGraphic->clearCanvasLinkOnDealloc();
    m_ContentGraphic = graphic;
    graphic->setFrameSize(m_Size);
    graphic->setCanvas(this);
    invalidateGraphic(graphic.get());
}

ZQGraphic* ZQCanvas::graphicUnderPoint(Point point)
{
    return graphicUnderPointWithBoundingPath(point, false);
}

ZQGraphic* ZQCanvas::graphicUnderPointWithBoundingPath(Point point, bool withBoundingPath)
{
    // Before initialisation there is no root; this query and the ones below then answer with
    // nothing found.
    return m_ContentGraphic ? m_ContentGraphic->graphicUnderPointWithBoundingPath(point, withBoundingPath)
                            : nullptr;
}

std::vector<std::shared_ptr<ZQGraphic>> ZQCanvas::graphicsInsideRect(const Rect& rect) const
{
    return m_ContentGraphic ? m_ContentGraphic->subgraphicsInsideRect(rect)
                            : std::vector<std::shared_ptr<ZQGraphic>>();
}

std::vector<std::shared_ptr<ZQGraphic>>
ZQCanvas::graphicsInsideRect(const Rect& rect, const std::function<bool(const ZQGraphic*)>& wanted) const
{
    return m_ContentGraphic ? m_ContentGraphic->subgraphicsInsideRect(rect, wanted)
                            : std::vector<std::shared_ptr<ZQGraphic>>();
}

std::vector<std::shared_ptr<ZQGraphic>> ZQCanvas::graphicsIntersectWithRect(const Rect& rect) const
{
    return m_ContentGraphic ? m_ContentGraphic->subgraphicsIntersectWithRect(rect)
                            : std::vector<std::shared_ptr<ZQGraphic>>();
}

// ---- Size -------------------------------------------------------------------------------------

void ZQCanvas::recordUndo(const char* actionName, std::function<void()> inverse)
{
    // Without a manager a change simply cannot be undone. The inverses are calls of the same
    // setters, so running one registers the opposite step in turn, which is what makes redo work.
    // The action name is set only outside undo and redo, so replaying a step does not rename it.
    if (!UndoManager_)
        return;
    UndoManager_->registerUndo(this, std::move(inverse));
    if (actionName && !UndoManager_->isUndoing() && !UndoManager_->isRedoing())
        UndoManager_->setActionName(ZQLocalizedString(actionName));
}

void ZQCanvas::setSize(Size size)
{
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0 ||
        size.height < 0 || size == m_Size)
        return;
    const Size old = m_Size;
    if (m_ContentGraphic)
        m_ContentGraphic->setFrameSize(size);
    recordUndo("Resize Canvas", [this, old] { setSize(old); });
    // A shade edge lying exactly on the old page edge follows the new one. When the page goes from
    // 100 to 150 wide, a shade at x 20 with width 80 ends at 100 and becomes 130 wide; one with
    // width 60 ends at 80 and stays as it is. Undo runs setSize with the old size, and the same
    // rule brings 130 back to 80, so the shade needs no undo step of its own.
    if (!platform::isEmpty(ShadeRect_)) {
        Rect shade = ShadeRect_;
        if (platform::maxX(shade) == old.width)
            shade.size.width = size.width - shade.origin.x;
        if (platform::maxY(shade) == old.height)
            shade.size.height = size.height - shade.origin.y;
        setShadeRect(shade);
    }
    m_Size = size;
    // setShadeRect may have invalidated already, but while m_Size was still the old size; this
    // call drops a thumbnail drawn in between.
    invalidate();
    post(SizeDidChangeNotification, this);
}

// ---- Drawing ----------------------------------------------------------------------------------

std::vector<Rect> ZQCanvas::backgroundImageRects(int mode, Size page, Size image)
{
    std::vector<Rect> rects;
    const float pw = page.width, ph = page.height, iw = image.width, ih = image.height;
    if (!(iw > 0) || !(ih > 0) || !std::isfinite(iw) || !std::isfinite(ih))
        return rects; // an image without area draws nothing (and tiles no end)
    switch (mode) {
    case -1:
        rects.push_back(platform::makeRect(0, 0, iw, ih));
        break;
    case 0:
        rects.push_back(platform::makeRect(0, 0, pw, ph));
        break;
    case 1:
        // An image larger than the page gets a negative origin: 300 wide on a page 200 wide starts
        // at -50, and the page clip cuts both sides equally.
        rects.push_back(platform::makeRect((pw - iw) / 2, (ph - ih) / 2, iw, ih));
        break;
    case 2:
        // The image's longer side spans the page and the other follows from the proportions,
        // capped at the page. An image of 400 x 200 on a page of 800 x 600 gets h = min(600, 400)
        // = 400 and is placed at y = 100.
        if (iw > ih) {
            const float h = std::min(ph, pw * ih / iw);
            rects.push_back(platform::makeRect(0, (ph - h) / 2, pw, h));
        } else {
            const float w = std::min(pw, ph * iw / ih);
            rects.push_back(platform::makeRect((pw - w) / 2, 0, w, ph));
        }
        break;
    case 3:
        // Comparing the fractional quotient with the index adds a last, partly visible tile. A
        // page 100 wide and an image 40 wide give 2.5, so columns 0, 1 and 2 start at 0, 40 and
        // 80; the last reaches 120 and is cut by the page clip.
        for (int row = 0; ph / ih > row; ++row)
            for (int column = 0; pw / iw > column; ++column)
                rects.push_back(platform::makeRect(column * iw, row * ih, iw, ih));
        break;
    default:
        break;
    }
    return rects;
}

void ZQCanvas::drawBackgroundImage(QPainter& painter)
{
    if (BackgroundImage_.isNull())
        return;
    const Size imageSize{float(BackgroundImage_.width()), float(BackgroundImage_.height())};
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    for (const Rect& r : backgroundImageRects(BackgroundMode_, m_Size, imageSize))
        painter.drawImage(platform::toQRectF(r), BackgroundImage_);
    painter.restore();
}

void ZQCanvas::drawInViewClipRectIsThumbnail(QPainter& painter, DrawView* view, const Rect& clipRect,
                                             bool isThumbnail)
{
    painter.save();
    // Intersecting keeps a clip the caller has set. The calls below fix the stacking: background,
    // graphics, then the shade over both.
    painter.setClipRect(platform::toQRectF(pageRect()), Qt::IntersectClip);
    drawBackgroundImage(painter);
    if (m_ContentGraphic)
        m_ContentGraphic->drawInViewClipRect(painter, view, clipRect);
    drawShadeRectIsThumbnail(painter, ShadeRect_, isThumbnail);
    painter.restore();
}

// The flag makes no difference here, so the shade looks the same in a thumbnail and at full size.
void ZQCanvas::drawShadeRectIsThumbnail(QPainter& painter, const Rect& rect, bool)
{
    if (platform::isEmpty(rect))
        return;
    painter.fillRect(platform::toQRectF(rect), Color::gray().toQColor());
}

QImage ZQCanvas::thumbnail() const
{
    // Held through the drawing as well, so that when two threads ask at once one draws and the
    // other gets the cached result.
    std::lock_guard lock(thumbnailLock_);
    if (!Thumbnail_.isNull())
        return Thumbnail_;
    if (!usableSize(m_Size))
        return QImage(); // no thumbnail of a page without area
    const Rect fitted = ZQFitSizeInRect(platform::makeRect(0, 0, thumbnailSide, thumbnailSide),
                                        m_Size, true);
    // The short side of a very long, thin page could round to 0, and a QImage with a zero side is
    // null.
    const int w = std::max(1, int(std::lround(fitted.size.width)));
    const int h = std::max(1, int(std::lround(fitted.size.height)));
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        // One factor serves both axes, so the proportions stay: a page 800 wide fitted to 200 is
        // drawn at 0.25.
        const double scale = double(fitted.size.width) / m_Size.width;
        painter.scale(scale, scale);
        painter.fillRect(platform::toQRectF(pageRect()), Qt::white);
        // There is no view behind a thumbnail, so the drawing of the graphics must cope with a
        // null one. The cast is needed because the drawing methods are not const.
        const_cast<ZQCanvas*>(this)->drawInViewClipRectIsThumbnail(painter, nullptr, pageRect(), true);
    }
    Thumbnail_ = image;
    return Thumbnail_;
}

bool ZQCanvas::hasThumbnail() const
{
    std::lock_guard lock(thumbnailLock_);
    return !Thumbnail_.isNull();
}

QImage ZQCanvas::imageRepresentation()
{
    if (!usableSize(m_Size))
        return QImage();
    // Rounding up keeps the last partial unit: a page 100.5 wide gives 101 pixels. One unit is one
    // pixel here, and the result is not cached.
    QImage image(int(std::ceil(m_Size.width)), int(std::ceil(m_Size.height)),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return QImage();
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    drawInViewClipRectIsThumbnail(painter, nullptr, pageRect(), false);
    painter.end();
    return image;
}

// ---- Invalidation -----------------------------------------------------------------------------

void ZQCanvas::invalidateGraphic(ZQGraphic* graphic) { invalidateGraphicWithRect(graphic, Rect{}); }

void ZQCanvas::invalidateGraphicWithRect(ZQGraphic* graphic, const Rect& rect)
{
    // While updates are off, nothing is posted and the cached thumbnail stays, even if the drawing
    // has changed.
    if (!UpdateEnabled_)
        return;
    // The notification's contents are built only for someone who listens.
    if (heard(InvalidateGraphicNotification, this)) {
        platform::UserInfo info;
        info.emplace(GraphicKey, graphic);
        // An empty rect stands for no particular part, so the key is left out and listeners learn
        // only which graphic changed.
        if (!platform::isEmpty(rect))
            info.emplace(InvalidRectKey, rect);
        post(InvalidateGraphicNotification, this, std::move(info));
    }
    if (heard(GraphicInvalidateNotification, graphic))
        post(GraphicInvalidateNotification, graphic);
    if (PurgeThumbnailOnInvalidate_)
        purgeThumbnail();
}

void ZQCanvas::setNeedsDisplayInRect(const Rect& rect)
{
    // Concerns the display alone: neither the UpdateEnabled_ switch nor the cached thumbnail plays
    // a part.
    if (platform::isEmpty(rect) || !heard(InvalidateRectNotification, this))
        return;
    platform::UserInfo info;
    info.emplace(InvalidRectKey, rect);
    post(InvalidateRectNotification, this, std::move(info));
}

void ZQCanvas::invalidate() { invalidateGraphic(m_ContentGraphic.get()); }

void ZQCanvas::purgeThumbnail()
{
    kvo_.willChange("thumbnail");
    {
        std::lock_guard lock(thumbnailLock_);
        Thumbnail_ = QImage();
    }
    // Told after the lock is released, so that an observer can call thumbnail() in response, which
    // takes the same lock.
    kvo_.didChange("thumbnail");
    if (heard(ThumbnailDidChangeNotification, this))
        post(ThumbnailDidChangeNotification, this);
}

// ---- Properties -------------------------------------------------------------------------------

void ZQCanvas::setTitle(const std::optional<std::string>& title)
{
    // None leaves the title alone; clearing it takes an empty string.
    if (!title || *title == Title_)
        return;
    const std::string old = Title_;
    recordUndo("Set Canvas Title", [this, old] { setTitle(old); });
    Title_ = *title;
}

void ZQCanvas::setIdentifier(const std::optional<std::string>& identifier)
{
    if (identifier == Identifier_)
        return;
    Identifier_ = identifier;
}

void ZQCanvas::setShadeRect(const Rect& rect)
{
    if (rect == ShadeRect_)
        return;
    // No undo step is recorded for the shade, unlike the title and the background.
    ShadeRect_ = rect;
    invalidate();
}

void ZQCanvas::setShadeOpacity(float opacity)
{
    // NaN compares unequal to everything and would pass the first test, hence the second.
    if (opacity != ShadeOpacity_ && std::isfinite(opacity))
        ShadeOpacity_ = opacity;
}

void ZQCanvas::checkVisorRect()
{
    // Cuts off what lies left of or above the page while the far edge stays put: x -50 with width
    // 300 becomes x 0 with width 250. Otherwise a width of exactly 1024 is shortened to end at
    // 1024, so x 100 leaves 924; heights do the same with 768. ShadeRect_ is changed directly, so
    // nothing is invalidated or posted.
    Rect& r = ShadeRect_;
    if (r.origin.x < 0) {
        r.size.width += r.origin.x;
        r.origin.x = 0;
    } else if (r.size.width == 1024) {
        r.size.width = 1024 - r.origin.x;
    }
    if (r.origin.y < 0) {
        r.size.height += r.origin.y;
        r.origin.y = 0;
    } else if (r.size.height == 768) {
        r.size.height = 768 - r.origin.y;
    }
}

void ZQCanvas::setUndoManager(std::shared_ptr<platform::UndoManager> manager)
{
    if (manager == UndoManager_)
        return;
    // The old manager may live on with other users, and its steps for this page hold a raw pointer
    // to it.
    if (UndoManager_)
        UndoManager_->removeAllActionsWithTarget(this);
    UndoManager_ = std::move(manager);
}

void ZQCanvas::setBackgroundImage(const QImage& image)
{
    // The same image (shared data) is ignored; so is "none" again.
    if (image.isNull() ? BackgroundImage_.isNull()
                       : (!BackgroundImage_.isNull() && image.cacheKey() == BackgroundImage_.cacheKey()))
        return;
    // QImage shares its pixels, so keeping the old image for undo costs no copy of them.
    const QImage old = BackgroundImage_;
    recordUndo("Set Background Image", [this, old] { setBackgroundImage(old); });
    BackgroundImage_ = image;
    post(BackgroundDidChangeNotification, this);
    invalidate();
}

void ZQCanvas::setBackgroundMode(int mode)
{
    if (mode == BackgroundMode_)
        return;
    const int old = BackgroundMode_;
    // Passing no name leaves the current action name as it is. Any mode is accepted; one that
    // backgroundImageRects does not know shows no image.
    recordUndo(nullptr, [this, old] { setBackgroundMode(old); });
    BackgroundMode_ = mode;
    post(BackgroundDidChangeNotification, this);
    invalidate();
}

Color ZQCanvas::backgroundColor() const { return backgroundColor_.value_or(Color::white()); }

void ZQCanvas::setBackgroundColor(const std::optional<Color>& color) { backgroundColor_ = color; }

void ZQCanvas::stopAudio()
{
    if (!m_ContentGraphic)
        return;
    // The predicate accepts every graphic it is offered, so stopPlayAudio is also called on those
    // with nothing playing.
    for (const auto& g : m_ContentGraphic->subgraphicsMatching([](const ZQGraphic&) { return true; }, true))
        g->stopPlayAudio();
}

} // namespace quillray
