#pragma once
// ZQCanvas: one drawing page. It owns the root graphic under which every graphic of the page
// hangs (a plain ZQGraphic with the whole page as frame, so its local space is canvas space),
// and keeps the page size, title, identifier, background image and mode, background colour,
// grey shade rectangle, a cached thumbnail and the undo manager the page's graphics share.
// Graphics report here what needs redrawing; the page turns each report into notifications
// for the canvas view.
//
// Canvas space: origin at the page's top-left corner, x to the right, y downward.
// Lock order: page (thumbnail lock) before graphic (drawing lock).
#include "annotation/model/KeyValueAnnouncer.h"
#include "annotation/model/ZQArchivable.h"

#include "platform/geometry/Color.h"
#include "platform/geometry/Geometry.h"

#include <QImage>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class QPainter;

namespace platform {
class UndoManager;
}

namespace quillray {

class DrawView;
class ZQGraphic;

class ZQCanvas : public ZQArchivable {
public:
    // Notifications (object: the page, except "ZQGraphicInvalidateNotification": the graphic).
    static constexpr const char* InvalidateGraphicNotification =
        "ZQCanvasInvalidateGraphicNotification";
    static constexpr const char* GraphicInvalidateNotification = "ZQGraphicInvalidateNotification";
    static constexpr const char* InvalidateRectNotification = "ZQCanvasInvalidateRectNotification";
    static constexpr const char* SizeDidChangeNotification = "ZQCanvasSizeDidChangeNotification";
    static constexpr const char* BackgroundDidChangeNotification =
        "ZQCanvasBackgroundDidChangeNotification";
    static constexpr const char* ThumbnailDidChangeNotification =
        "ZQCanvasThumbnailDidChangeNotification";
    // Posted by the canvas view; declared with the page's names.
    static constexpr const char* DidChangeNotification = "ZQCanvasDidChangeNotification";
    // User-info keys: the graphic (ZQGraphic*) and the rectangle (platform::Rect, canvas space).
    static constexpr const char* GraphicKey = "ZQCanvasGraphicKey";
    static constexpr const char* InvalidRectKey = "ZQCanvasInvalidRectKey";

    static constexpr int thumbnailSide = 128;

    // The zero state; use create() for a usable page.
    ZQCanvas();
    ~ZQCanvas() override;

    static std::shared_ptr<ZQCanvas> create(platform::Size size);
    // Root graphic of the page size, updates and purging on, shade opacity 1, title the
    // localized "Untitled".
    virtual void initWithSize(platform::Size size);
    void initWithCoder(KeyedDecoder& coder) override;
    void encodeWithCoder(KeyedEncoder& coder) const override;
    virtual std::shared_ptr<ZQCanvas> copyWithZone() const;

    std::string xmlClassName() const override { return "canvas"; }
    std::string xmlNodeName() const override { return "zqi_canvas"; }

    // ---- Root graphic and queries -------------------------------------------------------

    ZQGraphic* contentGraphic() const { return m_ContentGraphic.get(); }
    const std::shared_ptr<ZQGraphic>& sharedContentGraphic() const { return m_ContentGraphic; }
    void setContentGraphic(const std::shared_ptr<ZQGraphic>& graphic);
    ZQGraphic* graphicUnderPoint(platform::Point point);
    ZQGraphic* graphicUnderPointWithBoundingPath(platform::Point point, bool withBoundingPath);
    std::vector<std::shared_ptr<ZQGraphic>> graphicsInsideRect(const platform::Rect& rect) const;
    std::vector<std::shared_ptr<ZQGraphic>>
    graphicsInsideRect(const platform::Rect& rect, const std::function<bool(const ZQGraphic*)>& wanted) const;
    std::vector<std::shared_ptr<ZQGraphic>>
    graphicsIntersectWithRect(const platform::Rect& rect) const;

    // ---- Size ---------------------------------------------------------------------------

    platform::Size size() const { return m_Size; }
    // "Resize Canvas" (the root's "Resize" lands in the same step); the shade's far edges
    // follow the page edges they touched. Sides that are negative or not finite are refused.
    void setSize(platform::Size size);
    platform::Rect pageRect() const { return platform::Rect{{0, 0}, m_Size}; }

    // ---- Drawing and images -------------------------------------------------------------

    // Draws into the painter (canvas space); the view may be none.
    void drawInViewClipRectIsThumbnail(QPainter& painter, DrawView* view,
                                       const platform::Rect& clipRect, bool isThumbnail);
    void drawShadeRectIsThumbnail(QPainter& painter, const platform::Rect& rect, bool isThumbnail);
    // Where the background image is drawn for a mode and sizes (empty for a mode that draws
    // nothing; one rectangle per tile in mode 3).
    static std::vector<platform::Rect> backgroundImageRects(int mode, platform::Size pageSize,
                                                            platform::Size imageSize);
    // The cached thumbnail fitted into 128 x 128, made on first request; a null image for a
    // page with a side that is zero or not finite.
    QImage thumbnail() const;
    // A new image of the whole page, not cached.
    QImage imageRepresentation();

    // ---- Invalidation -------------------------------------------------------------------

    bool isUpdateEnabled() const { return UpdateEnabled_; }
    void enableUpdate() { UpdateEnabled_ = true; }
    void disableUpdate() { UpdateEnabled_ = false; }
    void invalidateGraphic(ZQGraphic* graphic);
    void invalidateGraphicWithRect(ZQGraphic* graphic, const platform::Rect& rect);
    void setNeedsDisplayInRect(const platform::Rect& rect);
    void invalidate();
    void purgeThumbnail();
    bool purgeThumbnailOnInvalidate() const { return PurgeThumbnailOnInvalidate_; }
    void setPurgeThumbnailOnInvalidate(bool purge) { PurgeThumbnailOnInvalidate_ = purge; }
    // Whether a thumbnail is cached now.
    bool hasThumbnail() const;

    // ---- Properties ---------------------------------------------------------------------

    const std::string& title() const { return Title_; }
    void setTitle(const std::optional<std::string>& title);          // "Set Canvas Title"
    const std::optional<std::string>& identifier() const { return Identifier_; }
    void setIdentifier(const std::optional<std::string>& identifier);
    const platform::Rect& shadeRect() const { return ShadeRect_; }
    void setShadeRect(const platform::Rect& rect);
    float shadeOpacity() const { return ShadeOpacity_; }
    void setShadeOpacity(float opacity);
    void checkVisorRect();
    platform::UndoManager* undoManager() const { return UndoManager_.get(); }
    const std::shared_ptr<platform::UndoManager>& sharedUndoManager() const { return UndoManager_; }
    void setUndoManager(std::shared_ptr<platform::UndoManager> manager);
    const QImage& backgroundImage() const { return BackgroundImage_; }
    void setBackgroundImage(const QImage& image);                    // "Set Background Image"
    int backgroundMode() const { return BackgroundMode_; }
    void setBackgroundMode(int mode);
    // White when unset.
    platform::Color backgroundColor() const;
    void setBackgroundColor(const std::optional<platform::Color>& color);

    // ---- Audio and video ----------------------------------------------------------------

    void stopAudio();
    void stopVideo() {}

    KeyValueAnnouncer& keyValueAnnouncer() const { return kvo_; }

private:
    void recordUndo(const char* actionName, std::function<void()> inverse);
    void drawBackgroundImage(QPainter& painter);

    std::shared_ptr<ZQGraphic> m_ContentGraphic;
    platform::Size m_Size;
    mutable QImage Thumbnail_;
    std::string Title_;
    bool UpdateEnabled_ = false;
    bool PurgeThumbnailOnInvalidate_ = false;
    std::optional<std::string> Identifier_;
    platform::Rect ShadeRect_;
    float ShadeOpacity_ = 0;
    std::shared_ptr<platform::UndoManager> UndoManager_;
    QImage BackgroundImage_;
    int BackgroundMode_ = 0;
    std::optional<platform::Color> backgroundColor_;

    mutable std::recursive_mutex thumbnailLock_;
    mutable KeyValueAnnouncer kvo_;
};

} // namespace quillray
