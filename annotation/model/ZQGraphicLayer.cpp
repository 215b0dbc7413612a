/*
 * Two tallies limit layer pixels here: a thread-local chain of redraws, each with its own budget,
 * and one atomic total for the process. A layer's pixels enter the total through reserve before
 * set is called, and leave it through reset, which the destructor also runs.
 */
#include "annotation/model/ZQGraphicLayer.h"

#include <atomic>

namespace quillray {

namespace {

thread_local ZQLayerRedraw* innermost = nullptr;
std::atomic<std::uint64_t> redraws{0};
std::atomic<std::int64_t> held{0};

} // namespace

ZQLayerRedraw::ZQLayerRedraw(std::int64_t pixels)
    : outer_(innermost), serial_(++redraws), budget_(pixels > 0 ? pixels : 0)
{
    innermost = this;
}

ZQLayerRedraw::~ZQLayerRedraw() { innermost = outer_; }

ZQLayerRedraw* ZQLayerRedraw::current() { return innermost; }

void ZQLayerRedraw::setBudgetIfUnset(std::int64_t pixels)
{
    if (budget_ == 0 && pixels > 0)
        budget_ = pixels;
}

bool ZQLayerRedraw::take(std::int64_t pixels)
{
    if (pixels < 0)
        return false;
    // With a budget of 6400, a layer of up to 100 pixels draws on an allowance of 51200; once that
    // is spent, it falls through to the main budget.
    if (pixels <= budget_ / smallLayerShare && pixels <= budget_ * smallLayersTargets - smallUsed_) {
        smallUsed_ += pixels;
        return true;
    }
    if (pixels > budget_ - used_)
        return false;
    used_ += pixels;
    return true;
}

bool ZQGraphicLayer::reserve(std::int64_t pixels)
{
    if (pixels <= 0 || pixels > maxHeldPixels)
        return false;
    std::int64_t now = held.load();
    do {
        if (pixels > maxHeldPixels - now)
            return false;
    } while (!held.compare_exchange_weak(now, now + pixels));
    return true;
}

void ZQGraphicLayer::release(std::int64_t pixels)
{
    if (pixels > 0)
        held.fetch_sub(pixels);
}

void ZQGraphicLayer::reset()
{
    // Must come before rect_ is cleared: the area given back is worked out from it.
    if (!image_.isNull())
        release(std::int64_t(rect_.width()) * rect_.height());
    image_ = QImage();
    rect_ = QRect();
    frame_ = QTransform();
    countedIn = 0;
}

void ZQGraphicLayer::set(QImage image, const QTransform& frame, const QRect& rect)
{
    reset();
    image_ = std::move(image);
    frame_ = frame;
    rect_ = rect;
}

std::int64_t ZQGraphicLayer::heldPixels() { return held.load(); }

} // namespace quillray
