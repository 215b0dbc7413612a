#pragma once
// PageImage: the picture of the page a canvas view paints from. A marked rectangle is drawn
// anew into it at the next paint, and a paint of an unchanged area is a copy from it.
//
// At a change of scale the picture at the scale left is kept aside with what changes on the
// page since: a zoom back shows it again and draws only that anew. A zoom to a scale no
// picture is kept at shows the kept one stretched at first (what it does not cover is drawn
// at once); once the zoom has rested for zoomRestMilliseconds the page is drawn anew there a
// band at a time from the event loop, each turn for about refineSliceMilliseconds.
//
// The picture is of a Page: the view, which says what it shows and draws it. Main thread.
#include "annotation/editor/TiledImage.h"
#include "annotation/editor/ZQRenderingOptions.h"

#include "platform/geometry/AffineTransform.h"
#include "platform/geometry/Geometry.h"

#include <QRegion>

#include <memory>

class QPainter;
class QTimer;

namespace quillray {

// The box of a rectangle under a transform that is a positive scale and a move: its mapped
// corners (computed directly; this runs for every graphic of every redraw).
platform::Rect mapRectByScale(const platform::AffineTransform& t, const platform::Rect& r);

class PageImage {
public:
    static constexpr int zoomRestMilliseconds = 100;
    static constexpr int refineSliceMilliseconds = 20;

    // What the picture shows, and how it is drawn.
    class Page {
    public:
        virtual ~Page() = default;
        // The area shown (view coordinates, logical pixels) and its device pixel ratio.
        virtual QSize imageSize() const = 0;
        virtual qreal imageDevicePixelRatio() const = 0;
        // Canvas to view, and a view rectangle back in canvas coordinates.
        virtual platform::AffineTransform imageTransform() const = 0;
        virtual platform::Rect imageRectToCanvas(const platform::Rect& viewRect) const = 0;
        // The options the page is drawn under now; passing: those of a gesture, which no
        // stretched picture is made under.
        virtual ZQRenderingOptions imageOptions() const = 0;
        virtual bool imageOptionsPassing() const = 0;
        // Whether a tile not made yet is wanted, for tiles within the area.
        virtual TiledImage::Wanted tilesWanted(const QRegion& area) const = 0;
        // Draws the page (with its surround) into the rectangle, whose pixels are transparent.
        virtual void drawImagePart(QPainter& painter, const QRect& rect) = 0;
        // Brings the picture up to date within the area, as a paint does (prepare, the strokes
        // waiting, redraw).
        virtual void updateImage(const QRegion& area) = 0;
        // The picture changed there on its own (a band drawn anew): show it again.
        virtual void imageChanged(const QRect& rect) = 0;
    };

    explicit PageImage(Page& page);
    ~PageImage();
    PageImage(const PageImage&) = delete;
    PageImage& operator=(const PageImage&) = delete;

    // The tiles, for painting strokes straight into them.
    TiledImage& tiles() { return backing_; }
    std::size_t tileCount() const { return backing_.tileCount(); }
    // Made again at the next paint (the area or its place moved); nothing is kept aside.
    void remake();
    bool isStale() const { return backingStale_; }
    // Whether the picture, when there is one, was made under these options.
    bool madeUnder(const ZQRenderingOptions& options) const
    {
        return backingStale_ || backingOptions_ == options;
    }

    // Marks a view rectangle for drawing anew, here and in the kept picture.
    void mark(const QRect& viewRect);
    // Marks the area (canvas coordinates) in the kept picture.
    void markKept(const platform::Rect& canvasRect);
    void dropKept();
    bool hasKept() const { return hasKeptBacking_; }

    // The page's transform has just changed from leaving to the page's new one (a new scale):
    // the picture at the old one is kept aside, and one kept at the new one is taken back;
    // none, and the picture is made again.
    void changeTransform(const platform::AffineTransform& leaving);

    // Makes the picture when it is due, and with exact, draws anew what is stretched within
    // the area. Call before redraw, after painting pending strokes into the tiles.
    void prepare(const QRegion& area, bool exact);
    // Draws anew what is marked within the area; whether anything was.
    bool redraw(const QRegion& area);
    // Copies the area of the picture onto the painter.
    void draw(QPainter& painter, const QRect& area) const { backing_.draw(painter, area); }

    // Whether part of the picture is still stretched.
    bool showsStretchedPage() const { return !backingInexact_.isEmpty(); }
    // Marks what is still stretched for drawing anew at the next paint.
    void drawStretchedPartsAnew();

private:
    // The new picture at a new scale, from the kept one stretched where that is up to date;
    // what it covers is left stretched rather than marked.
    void stretchKeptBacking();
    // One turn of drawing the stretched parts anew.
    void refineStretchedParts();
    void scheduleRefinement(int delayMilliseconds);

    Page& page_;
    TiledImage backing_;
    // The picture is made again at the next paint (size, ratio or scale changed).
    bool backingStale_ = true;
    QRegion backingDirty_;
    // The rendering options the picture was made under.
    ZQRenderingOptions backingOptions_;
    // What the picture shows stretched from another scale: drawn anew band by band.
    QRegion backingInexact_;
    // The picture made at the next paint starts from the kept one stretched.
    bool stretchFromKept_ = false;
    // How far the stretched picture of a pixel reaches beyond it, in view pixels: a mark in a
    // stretched part is drawn that much wider.
    int stretchReach_ = 0;
    std::unique_ptr<QTimer> refineTimer_;
    // The picture at the scale left last, with what has changed on the page since (its own
    // view coordinates).
    TiledImage keptBacking_;
    QRegion keptDirty_;
    QRegion keptInexact_;
    platform::AffineTransform keptTransform_;
    ZQRenderingOptions keptOptions_;
    bool hasKeptBacking_ = false;
};

} // namespace quillray
