#pragma once
// The offscreen layer of a graphic and the pixel budget layers are drawn under.
//
// A layer holds the graphic's own content in the device pixels of the target it is shown on,
// and only the part of it that lies on that target (the view, or the picture being made): a
// stroke across a huge frame costs what it covers of the screen, not what its frame declares.
// A layer is made for a device mapping up to a whole-pixel shift, so that it serves every
// tile of a view and a scrolled view alike; another scale or rotation makes it anew.
//
// The layers drawn in one redraw share one budget, the target's own size in device pixels,
// and all layers held at once another, fixed one; a graphic past either is drawn without its
// layer (and one it had is dropped). Small layers (each at most 1/smallLayerShare of the
// target) draw from an allowance of their own, smallLayersTargets targets: a page of thousands
// of short strokes keeps a layer for each, while large ones still share the target's pixels.
#include <QImage>
#include <QRect>
#include <QTransform>

#include <cstdint>

namespace quillray {

// One redraw. Whoever starts a redraw of several parts (a view painting its tiles) opens one
// for all of them; a draw that finds none open opens its own, of its target's size. Per thread.
class ZQLayerRedraw {
public:
    // pixels: the budget; 0 or less takes the first target's size.
    explicit ZQLayerRedraw(std::int64_t pixels = 0);
    ~ZQLayerRedraw();
    ZQLayerRedraw(const ZQLayerRedraw&) = delete;
    ZQLayerRedraw& operator=(const ZQLayerRedraw&) = delete;

    // The innermost redraw of this thread, or none.
    static ZQLayerRedraw* current();

    std::uint64_t serial() const { return serial_; }
    // Sets the budget when it was left to the first target.
    void setBudgetIfUnset(std::int64_t pixels);
    // Counts pixels against the budget, a small layer's against the small layers' allowance;
    // false, counting nothing, when they do not fit.
    bool take(std::int64_t pixels);
    std::int64_t used() const { return used_; }
    std::int64_t budget() const { return budget_; }
    std::int64_t usedBySmallLayers() const { return smallUsed_; }

    static constexpr std::int64_t smallLayerShare = 64;
    static constexpr std::int64_t smallLayersTargets = 8;

private:
    ZQLayerRedraw* outer_;
    std::uint64_t serial_;
    std::int64_t budget_;
    std::int64_t used_ = 0;
    std::int64_t smallUsed_ = 0;
};

// The layer itself. A copy of a graphic starts without one.
class ZQGraphicLayer {
public:
    // The most pixels all layers of the process hold at once, and so the most of one.
    static constexpr std::int64_t maxHeldPixels = 32LL * 1024 * 1024;

    ZQGraphicLayer() = default;
    ZQGraphicLayer(const ZQGraphicLayer&) {}
    ZQGraphicLayer& operator=(const ZQGraphicLayer&)
    {
        reset();
        return *this;
    }
    ~ZQGraphicLayer() { reset(); }

    bool isNull() const { return image_.isNull(); }
    void reset();
    // Reserves room for a layer of that many pixels among those held; false when it does not
    // fit. A reservation not followed by set is given back with release.
    static bool reserve(std::int64_t pixels);
    static void release(std::int64_t pixels);
    // Takes a reserved image made for the device mapping frame (local space to the layer's
    // pixel space, up to the whole-pixel shift) covering rect of that space.
    void set(QImage image, const QTransform& frame, const QRect& rect);

    const QImage& image() const { return image_; }
    const QTransform& frame() const { return frame_; }
    const QRect& rect() const { return rect_; }
    std::uint64_t countedIn = 0; // the redraw that counted it last

    // Pixels held by every layer of the process (tests and benchmarks).
    static std::int64_t heldPixels();

private:
    QImage image_;
    QTransform frame_;
    QRect rect_;
};

} // namespace quillray
