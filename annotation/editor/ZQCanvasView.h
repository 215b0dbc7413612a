#pragma once
// ZQCanvasView: shows one page (ZQCanvas) under a scale. It converts between canvas and view
// coordinates (a view point is scale x canvas point + the centring offset), keeps a grid with
// snapping and a stack of rendering options, turns the page's invalidation notifications into
// dirty rectangles clipped to the page and the view, draws the page over an optional grey
// surround, and offers the zoom commands. Both spaces are y-down.
//
// Main thread: everything but setNeedsDisplayInRect and restoreRenderingOptions, which hop to
// the main thread and wait (a thread the main thread waits for must not call them), and
// appendPendingPath, which only takes the pending-stroke lock.
#include "annotation/editor/PageImage.h"
#include "annotation/editor/SubgraphicGrid.h"
#include "annotation/editor/TiledImage.h"
#include "annotation/editor/ZQUserInterfaceAction.h"
#include "annotation/model/DrawView.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/geometry/AffineTransform.h"
#include "platform/geometry/BezierPath.h"
#include "platform/geometry/Color.h"
#include "platform/geometry/Geometry.h"

#include <QByteArray>
#include <QImage>
#include <QPen>
#include <QRegion>
#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QPainter;
class QPainterPath;
class QScrollArea;
class QTimer;

namespace quillray {

class ZQCanvas;
class ZQGraphic;

class ZQCanvasView : public QWidget, public DrawView, private PageImage::Page {
    Q_OBJECT
public:
    using RenderingOptions = ZQRenderingOptions;

    explicit ZQCanvasView(QWidget* parent = nullptr);
    ~ZQCanvasView() override;

    // PDF of the whole page drawn by a plain view with every default.
    static QByteArray PDFDataOfCanvas(const std::shared_ptr<ZQCanvas>& canvas);

    // ---- Page and geometry --------------------------------------------------------------
    ZQCanvas* canvas() const { return canvas_.get(); }
    const std::shared_ptr<ZQCanvas>& sharedCanvas() const { return canvas_; }
    virtual void setCanvas(const std::shared_ptr<ZQCanvas>& canvas);

    platform::Rect bounds() const;
    platform::AffineTransform transform() const;
    platform::Rect canvasFrame() const;
    platform::Point convertPointFromCanvas(platform::Point p) const;
    platform::Point convertPointToCanvas(platform::Point p) const;
    platform::Size convertSizeToCanvas(platform::Size s) const;
    platform::Rect transformRectFromCanvas(const platform::Rect& r) const override;
    platform::Rect transformRectToCanvas(const platform::Rect& r) const;
    // A point of the graphic's own space in view coordinates.
    platform::Point convertPointFromGraphic(platform::Point p, const ZQGraphic* graphic) const;
    platform::BezierPath drawingBoundsOfGraphicInView(const ZQGraphic* graphic) const;
    // Window coordinates (of the top-level widget) to view coordinates and back.
    platform::Point convertPointFromWindow(QPointF windowPoint) const;
    QPointF convertPointToWindow(platform::Point viewPoint) const;
    QScrollArea* enclosingScrollView() const;
    // The part of the view that can be seen: its bounds, and within an enclosing scroll view
    // only what the viewport shows of them.
    platform::Rect visibleRect() const;
    void updateScrollViewIfNeeded();
    // Resizes the view; an equal size does nothing.
    virtual void setFrameSize(platform::Size size);

    // ---- Scale and zoom -----------------------------------------------------------------
    float scale() const { return scale_; }
    // An equal, locked, non-positive or non-finite scale does nothing.
    virtual void setScale(float scale);
    bool lockScale() const { return lockScale_; }
    void setLockScale(bool lock) { lockScale_ = lock; }
    // scale = tag / 100; a tag of 0 or below is refused.
    void zoomWithRatio(int tag);
    void zoomIn();
    void zoomOut();
    void zoomToPageWidth();
    void zoomToPageHeight();
    void zoomToFit();
    virtual bool validateUserInterfaceItem(ZQUserInterfaceAction action) const;

    // ---- Grid ---------------------------------------------------------------------------
    bool snapsToGrid() const { return snapsToGrid_; }
    void setSnapsToGrid(bool snaps) { snapsToGrid_ = snaps; }
    bool showGrid() const { return showGrid_; }
    void setShowGrid(bool show);
    platform::Size gridSize() const { return gridSize_; }
    // A side that is not positive (or not finite) is refused: snapping divides by it.
    void setGridSize(platform::Size size);
    float gridWidth() const { return gridSize_.width; }
    float gridHeight() const { return gridSize_.height; }
    void setGridWidth(float w) { setGridSize({w, gridSize_.height}); }
    void setGridHeight(float h) { setGridSize({gridSize_.width, h}); }
    const platform::Color& gridColor() const { return gridColor_; }
    void setGridColor(const platform::Color& color);
    // The nearest grid crossing (roundf per axis); does not look at snapsToGrid.
    platform::Point snapsPointToGrid(platform::Point p) const;

    // ---- Background and rendering options -----------------------------------------------
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws);
    bool drawsCanvasBackground() const { return drawsCanvasBackground_; }
    void setDrawsCanvasBackground(bool draws);
    bool shouldAntialias() const { return options_.antialias != 0; }
    void setShouldAntialias(bool on) { options_.antialias = on ? 1 : 0; }
    unsigned imageInterpolation() const { return options_.interpolation; }
    void setImageInterpolation(unsigned interpolation) { options_.interpolation = interpolation; }
    const RenderingOptions& renderingOptions() const { return options_; }
    void saveRenderingOptions();
    // Pops the last saved options; an empty stack keeps the current ones.
    void restoreRenderingOptions();
    std::size_t savedRenderingOptionsCount() const { return optionsStack_.size(); }

    // ---- Invalidation and drawing -------------------------------------------------------
    virtual void invalidateGraphicNotification(const platform::Notification& n);
    void invalidateRectNotification(const platform::Notification& n);
    virtual void invalidateGraphic(ZQGraphic* graphic);
    void canvasSizeDidChange(const platform::Notification& n);
    // Marks a view rectangle for redrawing (QWidget::update); off the main thread it runs on
    // the main thread and waits.
    virtual void setNeedsDisplayInRect(const platform::Rect& viewRect);
    void setNeedsDisplay();
    // Marks a view rectangle for painting where only what is drawn over the page changed (the
    // selection's outlines and handles, the lasso, the bands): the page's image there stays.
    void setNeedsDisplayOverPageInRect(const platform::Rect& viewRect);
    // While one is open (main thread), the view's marks are gathered and handed on when the
    // outermost ends: a few as they were, many as the cells of a coarse grid they touch, joined
    // into runs, so that one operation over thousands of graphics costs a pass over their
    // marks rather than a merge of each into all the others. The area marked covers at least
    // what was marked. Nothing may paint or change the view's scale or size meanwhile.
    class CoalescedMarks {
    public:
        explicit CoalescedMarks(ZQCanvasView& view);
        ~CoalescedMarks();
        CoalescedMarks(const CoalescedMarks&) = delete;
        CoalescedMarks& operator=(const CoalescedMarks&) = delete;

    private:
        ZQCanvasView& view_;
    };
    // Draws the dirty rectangle (view coordinates) with the painter, as paintEvent does: from
    // the page's image where drawsFromBacking allows, else afresh.
    virtual void drawRect(QPainter& painter, const platform::Rect& dirtyRect);
    void drawCanvas(QPainter& painter, const platform::Rect& canvasRect);
    void drawBackground(QPainter& painter, const platform::BezierPath& path);
    // Queues a stroke (view coordinates) for the next redraw; marks nothing.
    void appendPendingPath(const platform::BezierPath& path, const platform::Color& color);
    std::size_t pendingPathCount() const;
    bool forceDrawCanvas() const { return forceDrawCanvas_; }

    // ---- The page's image and the growing stroke ----------------------------------------
    // The view paints from an image of the page: a marked rectangle is repainted into it, and
    // a paint of an unchanged area is a copy from it. While a stroke grows it is left out of
    // that image and drawn from an image of its own, into which only each new piece of the
    // outline (canvas coordinates, with its join) is stroked, under the view's rendering
    // options; ending it marks what it covered, so the whole stroke is drawn once.
    // Both images are held in tiles made only where something is drawn: an empty page holds
    // no pixels.
    // beginGrowingStroke refuses (false) what is not a plain solid stroke.
    bool beginGrowingStroke(const ZQGraphic& graphic);
    void growStroke(const platform::BezierPath& canvasSegment);
    void endGrowingStroke();
    const ZQGraphic* growingStroke() const { return growing_; }
    // The tiles the two images hold now (tests, measurements).
    std::size_t pageTileCount() const { return pageImage_.tileCount(); }
    std::size_t growingStrokeTileCount() const { return growingImage_.tileCount(); }

    // ---- Zooming to a new scale ---------------------------------------------------------
    // A zoom to a scale no image is kept at shows the image kept at another scale stretched
    // at first (what it does not cover is drawn at once); once the zoom has rested for
    // zoomRestMilliseconds the page is drawn anew there a band at a time from the event loop,
    // each turn of the loop for about refineSliceMilliseconds. drawRect always gives the page
    // as drawn anew.
    static constexpr int zoomRestMilliseconds = PageImage::zoomRestMilliseconds;
    static constexpr int refineSliceMilliseconds = PageImage::refineSliceMilliseconds;
    // Whether part of what the view shows is still stretched.
    bool showsStretchedPage() const { return pageImage_.showsStretchedPage(); }
    // Marks what is still stretched for drawing anew at the next paint.
    void drawStretchedPartsAnew() { pageImage_.drawStretchedPartsAnew(); }

    // DrawView.
    bool isCanvasView() const override { return true; }
    bool needsToDrawRect(const platform::Rect& viewRect) const override;
    // While the view draws, maps with the transform taken when the drawing began.
    bool needsToDrawCanvasRect(const platform::Rect& canvasRect) const override;
    // The growing stroke is drawn from its own image.
    bool drawsGraphic(const ZQGraphic* graphic) const override { return graphic != growing_; }
    // The page within the view's bounds.
    std::optional<platform::Rect> visibleRectInCanvas() const override;
    // While the page's image is redrawn in several parts, from the second on: the page's
    // children near the part, from a grid made once for the redraw.
    const std::vector<std::uint32_t>* subgraphicsToTest(const ZQGraphic& parent,
                                                        const std::vector<std::shared_ptr<ZQGraphic>>& children) override;

    // Diagnostics of the redraw: marks the square (0, 0, 50, 50) and each square moved on by
    // (60, 60) while it still meets the visible rectangle; the second does that every 0.1 s
    // from a repeating timer owned by the view. Nothing in the program calls them.
    void setNeedsDisplayInManyRects();
    void setNeedsDisplayInManyRectsWithTimer();

    // Every rectangle marked since the last call, when recording is on (tests, benchmarks).
    void setRecordsMarkedRects(bool on) { recordsMarkedRects_ = on; }
    std::vector<platform::Rect> takeMarkedRects();

signals:
    // canvasFrame may have changed (scale, size, page, page size).
    void canvasFrameChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    void setForceDrawCanvas(bool force) { forceDrawCanvas_ = force; }
    // Drawn over the page on every paint and by drawRect: what is not part of the page
    // (selection, handles, bands). Nothing here.
    virtual void drawOverPage(QPainter& painter, const platform::Rect& dirtyRect);
    // While a paint event draws over the page: the parts of the view it paints, of which
    // drawOverPage's rectangle is the bounding box; none otherwise.
    const QRegion* paintedRegion() const { return paintedRegion_; }
    // The page, transformed and clipped to the canvas frame and bounds, marked with force.
    void markCanvasRect(const platform::Rect& canvasRect);
    // Whether drawRect copies the area from the page's image (made or brought up to date
    // first): onto a raster device in whole device pixels of the view, nothing faded or composed
    // otherwise, the area on the view, under the options the image was made with.
    virtual bool drawsFromBacking(const QPainter& painter, const QRect& area) const;

private:
    void observeCanvas();
    // Pending strokes drawn with the painter and dropped; how many there were.
    std::size_t drawPendingPaths(QPainter& painter);
    // The page and its surround in the dirty rectangle, without pending strokes.
    void drawPage(QPainter& painter, const platform::Rect& dirtyRect);
    void drawGrowingStroke(QPainter& painter, const QRect& area);
    // A new scale: the image at the old one is kept aside, and one kept at the new one is taken
    // back; none, and the image is made again.
    void changeBackingScale(float scale);
    // Marks the area (canvas coordinates) in the kept image.
    void markKeptBacking(const platform::Rect& canvasRect) { pageImage_.markKept(canvasRect); }
    void dropKeptBacking() { pageImage_.dropKept(); }
    // Repaints the page's image where it is marked within the area; exact: what is stretched
    // there is drawn anew as well.
    void updateBacking(const QRegion& area, bool exact = false);
    // Pending strokes painted into the page's image and dropped; how many there were.
    std::size_t paintPendingPaths();
    // Hands each pending stroke's pen and outline to each, then drops them all; how many there
    // were.
    std::size_t takePendingPaths(const std::function<void(const QPen&, const QPainterPath&)>& each);
    // Whether drawing the page could leave a visible pixel in the view rectangle; false only
    // where it surely leaves none. graphicRects: the view rectangles of the page's graphics
    // the view draws, near the area being painted.
    bool pageMayShowIn(const QRect& viewRect, const std::vector<QRectF>& graphicRects) const;
    std::vector<QRectF> graphicRectsNear(const QRect& viewArea) const;
    void markBacking(const QRect& viewRect) { pageImage_.mark(viewRect); }
    // One view area marked in the page's image and for painting.
    void markArea(const QRect& area);
    void markCoalesced();
    // The marks as they are when few, else the runs of the grid cells they touch.
    void coalesceMarks(std::vector<QRect>& marks, const std::function<void(const QRect&)>& mark);
    void recordMark(const platform::Rect& viewRect);
    float availableZoomFactor(bool width, bool withScroller) const;
    platform::Size availableSize(bool verticalScroller, bool horizontalScroller) const;

    // PageImage::Page: the page as this view shows it.
    QSize imageSize() const override { return size(); }
    qreal imageDevicePixelRatio() const override { return devicePixelRatioF(); }
    platform::AffineTransform imageTransform() const override { return transform(); }
    platform::Rect imageRectToCanvas(const platform::Rect& viewRect) const override
    {
        return transformRectToCanvas(viewRect);
    }
    ZQRenderingOptions imageOptions() const override { return options_; }
    bool imageOptionsPassing() const override { return !optionsStack_.empty(); }
    TiledImage::Wanted tilesWanted(const QRegion& area) const override;
    void drawImagePart(QPainter& painter, const QRect& rect) override;
    void updateImage(const QRegion& area) override { updateBacking(area); }
    void imageChanged(const QRect& rect) override { update(rect); }

    std::shared_ptr<ZQCanvas> canvas_;
    float scale_ = 1.0f;
    platform::Size gridSize_{10, 10};
    platform::Color gridColor_ = platform::Color::lightGray();
    bool snapsToGrid_ = false;
    bool showGrid_ = false;
    RenderingOptions options_;
    std::vector<RenderingOptions> optionsStack_;
    bool drawsBackground_ = true;
    bool drawsCanvasBackground_ = true;
    bool lockScale_ = false;
    mutable std::mutex pendingLock_;
    std::vector<platform::BezierPath> pendingPaths_;
    std::vector<platform::Color> pendingColors_;
    bool forceDrawCanvas_ = false;
    platform::Rect currentDirtyRect_;
    platform::AffineTransform drawingTransform_;
    bool drawing_ = false;
    bool recordsMarkedRects_ = false;
    int coalescingDepth_ = 0;
    std::vector<QRect> coalesced_;
    std::vector<QRect> coalescedOverPage_;
    std::vector<platform::Rect> markedRects_;
    const QRegion* paintedRegion_ = nullptr;
    std::vector<platform::ObserverToken> canvasObservers_;
    PageImage pageImage_{*this};
    // The parts drawn so far of the redraw of the page's image under way (-1: none), and the
    // page's children filed by place for it.
    int backingParts_ = -1;
    std::optional<SubgraphicGrid> subgraphicGrid_;
    const ZQGraphic* growing_ = nullptr;
    TiledImage growingImage_;
    QPen growingPen_;
    QRect growingArea_;
};

} // namespace quillray
