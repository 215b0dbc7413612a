// Invalidation: the marks of the view and of its page's image, gathered and coalesced.
#include "annotation/editor/ZQCanvasView.h"

#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"

#include "platform/foundation/MainThread.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace quillray {

using platform::Point;
using platform::Rect;


// Converts a page rectangle to view coordinates and cuts it to the page's frame and the view.
// forceDrawCanvas_ is raised only when something is left, so a change out of sight leaves the flag
// and the view alone.
void ZQCanvasView::markCanvasRect(const Rect& canvasRect)
{
    markKeptBacking(canvasRect); // the kept image may show what this view does not
    Rect r = transformRectFromCanvas(canvasRect);
    r = platform::intersection(r, canvasFrame());
    r = platform::intersection(r, bounds());
    if (platform::isEmpty(r))
        return;
    forceDrawCanvas_ = true;
    setNeedsDisplayInRect(r);
}

// A rectangle sent with the notification wins over the graphic; without one the graphic's own
// invalidRectInCanvas is used, and with neither an empty rectangle goes on.
void ZQCanvasView::invalidateGraphicNotification(const platform::Notification& n)
{
    ZQGraphic* const* graphic = n.get<ZQGraphic*>(ZQCanvas::GraphicKey);
    const Rect* rect = n.get<Rect>(ZQCanvas::InvalidRectKey);
    if (!rect) {
        invalidateGraphic(graphic ? *graphic : nullptr);
        return;
    }
    markCanvasRect(*rect);
}

void ZQCanvasView::invalidateRectNotification(const platform::Notification& n)
{
    const Rect* rect = n.get<Rect>(ZQCanvas::InvalidRectKey);
    markCanvasRect(rect ? *rect : Rect{});
}

void ZQCanvasView::invalidateGraphic(ZQGraphic* graphic)
{
    markCanvasRect(graphic ? graphic->invalidRectInCanvas() : Rect{});
}

void ZQCanvasView::canvasSizeDidChange(const platform::Notification&)
{
    updateScrollViewIfNeeded();
    emit canvasFrameChanged();
}

// Marks the page's image as well as the view. A call from another thread repeats itself on the
// main thread and waits, so the mark lists are filled there and the mark is recorded once.
void ZQCanvasView::setNeedsDisplayInRect(const Rect& viewRect)
{
    if (!platform::isMainThread()) {
        platform::postToMainThreadAndWait([this, viewRect] { setNeedsDisplayInRect(viewRect); });
        return;
    }
    recordMark(viewRect);
    if (platform::isEmpty(viewRect))
        return;
    const QRect area = platform::toQRectF(viewRect).toAlignedRect();
    // The whole view marked (another page, other options): the kept image is no use either.
    if (area.contains(QRect(QPoint(0, 0), size())))
        dropKeptBacking();
    if (coalescingDepth_ > 0)
        coalesced_.push_back(area);
    else
        markArea(area);
}

void ZQCanvasView::markArea(const QRect& area)
{
    markBacking(area);
    update(area);
}

ZQCanvasView::CoalescedMarks::CoalescedMarks(ZQCanvasView& view)
    : view_(view)
{
    ++view_.coalescingDepth_;
}

ZQCanvasView::CoalescedMarks::~CoalescedMarks()
{
    // Guards may nest: marks wait until the outermost one ends and the depth is back at 0.
    if (--view_.coalescingDepth_ == 0)
        view_.markCoalesced();
}

// For what is drawn over the page: the view is repainted but the page's image stays valid, so
// neither markBacking nor dropKeptBacking is called.
void ZQCanvasView::setNeedsDisplayOverPageInRect(const Rect& viewRect)
{
    if (!platform::isMainThread()) {
        platform::postToMainThreadAndWait([this, viewRect] { setNeedsDisplayOverPageInRect(viewRect); });
        return;
    }
    recordMark(viewRect);
    if (platform::isEmpty(viewRect))
        return;
    const QRect area = platform::toQRectF(viewRect).toAlignedRect();
    if (coalescingDepth_ > 0)
        coalescedOverPage_.push_back(area);
    else
        update(area);
}

void ZQCanvasView::markCoalesced()
{
    // Each list is swapped out before use, which leaves the member empty for the next round. Page
    // marks go through markArea, the others straight to update, so the two kinds must stay apart.
    std::vector<QRect> marks;
    marks.swap(coalesced_);
    coalesceMarks(marks, [this](const QRect& r) { markArea(r); });
    marks.clear();
    marks.swap(coalescedOverPage_);
    coalesceMarks(marks, [this](const QRect& r) { update(r); });
}

// Up to 16 marks pass through unchanged. More are replaced by rectangles of whole cells, which may
// cover more of the view than the marks did but not less.
void ZQCanvasView::coalesceMarks(std::vector<QRect>& marks, const std::function<void(const QRect&)>& markArea)
{
    const QRect view(QPoint(0, 0), size());
    constexpr std::size_t fewMarks = 16;
    if (marks.size() <= fewMarks) {
        for (const QRect& r : marks)
            markArea(r);
        return;
    }
    // The cells of a grid of 16 view pixels that the marks touch, then each row's runs of
    // touched cells, a run joined with the one below it when both span the same columns.
    constexpr int cell = 16;
    const int columns = (view.width() + cell - 1) / cell;
    const int rows = (view.height() + cell - 1) / cell;
    if (columns <= 0 || rows <= 0)
        return;
    std::vector<unsigned char> touched(std::size_t(columns) * std::size_t(rows), 0);
    for (const QRect& mark : marks) {
        const QRect r = mark & view;
        if (r.isEmpty())
            continue;
        if (r == view) {
            markArea(view);
            return;
        }
        // QRect's right and bottom are the last pixels inside: a mark at x 20, 20 wide, ends at 39
        // and touches columns 1 to 2.
        for (int y = r.top() / cell; y <= r.bottom() / cell; ++y)
            std::fill_n(touched.begin() + std::ptrdiff_t(y) * columns + r.left() / cell,
                        r.right() / cell - r.left() / cell + 1, 1);
    }
    struct Run {
        int first, last, top, bottom;
    };
    // open holds the runs that reached the row above, ordered by first column; done holds those
    // that can grow no further.
    std::vector<Run> open, done;
    for (int y = 0; y < rows; ++y) {
        std::vector<Run> row;
        for (int x = 0; x < columns; ++x) {
            if (!touched[std::size_t(y) * std::size_t(columns) + std::size_t(x)])
                continue;
            if (!row.empty() && row.back().last == x - 1)
                row.back().last = x;
            else
                row.push_back(Run{x, x, y, y});
        }
        std::vector<Run> next;
        std::size_t o = 0;
        for (Run& r : row) {
            // Both lists run left to right, so one pass pairs them. Only a run with the same first
            // and last column takes over the top of the one above.
            while (o < open.size() && open[o].first < r.first)
                done.push_back(open[o++]);
            if (o < open.size() && open[o].first == r.first && open[o].last == r.last) {
                r.top = open[o++].top;
            }
            next.push_back(r);
        }
        while (o < open.size())
            done.push_back(open[o++]);
        open.swap(next);
    }
    done.insert(done.end(), open.begin(), open.end());
    // Columns 2 to 4 touched in rows 1 to 3 give one rectangle at (32, 16), 48 by 48; the cut to
    // the view trims partial cells at its edge.
    for (const Run& r : done)
        markArea(QRect(r.first * cell, r.top * cell, (r.last - r.first + 1) * cell, (r.bottom - r.top + 1) * cell)
                 & view);
}

void ZQCanvasView::recordMark(const Rect& viewRect)
{
    if (recordsMarkedRects_)
        markedRects_.push_back(viewRect);
}

void ZQCanvasView::changeBackingScale(float scale)
{
    // Read before scale_ changes, because the page's image is to get the transform in force until
    // now.
    const platform::AffineTransform leaving = transform();
    scale_ = scale;
    pageImage_.changeTransform(leaving);
}

void ZQCanvasView::setNeedsDisplay() { setNeedsDisplayInRect(bounds()); }

void ZQCanvasView::setNeedsDisplayInManyRects()
{
    // Squares step down the diagonal and the first is marked in any case: with 200 by 100 visible
    // from the origin, those at 0 and 60 are marked and the one at 120 ends the loop.
    const Rect visible = platform::fromQRectF(QRectF(visibleRegion().boundingRect()));
    Rect square = platform::makeRect(0, 0, 50, 50);
    do {
        setNeedsDisplayInRect(square);
        square.origin = Point{square.origin.x + 60, square.origin.y + 60};
    } while (platform::intersects(square, visible));
}

void ZQCanvasView::setNeedsDisplayInManyRectsWithTimer()
{
    auto* timer = new QTimer(this);
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, [this] { setNeedsDisplayInManyRects(); });
    timer->start();
}

std::vector<Rect> ZQCanvasView::takeMarkedRects()
{
    std::vector<Rect> out;
    out.swap(markedRects_);
    return out;
}

} // namespace quillray
