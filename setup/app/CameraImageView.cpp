/*
 * Keeps a copy of the latest image and repaints it, scaled by the gravity, whenever the image or
 * the gravity changes. Frames arrive through a queued connection that showing and hiding the view
 * make and break.
 */
#include "setup/app/CameraImageView.h"

#include <QPainter>

namespace tessivane {

CameraImageView::CameraImageView(QWidget* parent) : QWidget(parent) {}

void CameraImageView::setGravity(PreviewGravity gravity)
{
    gravity_ = gravity;
    update();
}

void CameraImageView::showImage(const QImage& image)
{
    image_ = image;
    ++imagesShown_;
    update();
}

QRectF CameraImageView::imageRect(QSize image, QSize view, PreviewGravity gravity)
{
    const QRectF whole(QPointF(0, 0), QSizeF(view));
    // An empty size has no proportions to keep, so the whole view is answered, as for Resize.
    if (image.isEmpty() || view.isEmpty() || gravity == PreviewGravity::Resize)
        return whole;
    const Qt::AspectRatioMode mode =
        gravity == PreviewGravity::ResizeAspectFill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    // A 640x480 image in a 400x400 view becomes 400x300 at y 50 when fitted whole; when filling,
    // it becomes about 533x400 at x -67, cut off at both sides.
    const QSizeF fitted = QSizeF(image).scaled(QSizeF(view), mode);
    return QRectF(QPointF((view.width() - fitted.width()) / 2, (view.height() - fitted.height()) / 2), fitted);
}

void CameraImageView::follow(CameraFrameFeed* feed)
{
    feed_ = feed;
    connectFeed();
}

void CameraImageView::connectFeed()
{
    // A destroyed feed reads as null here, so it counts as no feed.
    const bool wanted = feed_ && isVisible();
    if (wanted == following())
        return;
    if (feedConnection_)
        disconnect(feedConnection_);
    feedConnection_ = {};
    if (wanted)
        feedConnection_ = connect(feed_.data(), &CameraFrameFeed::frameReady, this, &CameraImageView::showImage,
                                  Qt::QueuedConnection);
}

void CameraImageView::showEvent(QShowEvent*) { connectFeed(); }
void CameraImageView::hideEvent(QHideEvent*) { connectFeed(); }

void CameraImageView::paintEvent(QPaintEvent*)
{
    if (image_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // When filling, the target rectangle can reach past the view's edges.
    painter.setClipRect(rect());
    painter.drawImage(imageRect(image_.size(), size(), gravity_), image_);
}

} // namespace tessivane
