#pragma once
// An image view of the setup program: paints the last image it was given, fitted by its
// gravity. The camera views (`CustomView`, `preview1View`, `preview2View`) are fed by the
// capture's frame feed, queued on the main thread; the preview panel's `Mask_Image` and
// `Mask1_Image` are given their images by the outline thread. An image with transparent parts
// lets what lies below show through.
#include "setup/calibration/CameraCapture.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace tessivane {

class CameraImageView : public QWidget {
public:
    explicit CameraImageView(QWidget* parent = nullptr);

    void setGravity(PreviewGravity gravity);
    PreviewGravity gravity() const { return gravity_; }
    // Shows the image (main thread).
    void showImage(const QImage& image);
    const QImage& image() const { return image_; }
    int imagesShown() const { return imagesShown_; }

    // Where an image of the given size is drawn in a view of the given size: ResizeAspectFill
    // fills the view, keeping the image's proportions, centred (what lies beyond is cut
    // off); Resize stretches it over the view; Aspect fits it whole, centred.
    static QRectF imageRect(QSize image, QSize view, PreviewGravity gravity);

    // Takes the frames of the feed (replacing a feed it took before); null: none. A hidden
    // view is not connected, so the capture makes no images for it.
    void follow(CameraFrameFeed* feed);
    bool following() const { return static_cast<bool>(feedConnection_); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    PreviewGravity gravity_ = PreviewGravity::Aspect;
    QImage image_;
    int imagesShown_ = 0;
    QPointer<CameraFrameFeed> feed_;
    QMetaObject::Connection feedConnection_;

    void connectFeed();
};

} // namespace tessivane
