// The camera image view: where each gravity puts the picture, and the capture's stills reaching
// the view through the queued frame feed.
#include "setup/app/CameraImageView.h"

#include <QCoreApplication>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace tessivane {
namespace {

TEST(CameraImageViewTest, EachGravityPlacesThePicture)
{
    struct Case {
        PreviewGravity gravity;
        QSize image, view;
        QRectF placed;
    };
    for (const Case& c : {
             // Fill: the height fills, the sides are cut off evenly.
             Case{PreviewGravity::ResizeAspectFill, {640, 480}, {320, 320}, {-320.0 / 6, 0, 1280.0 / 3, 320}},
             Case{PreviewGravity::ResizeAspectFill, {640, 480}, {640, 200}, {0, -140, 640, 480}},
             Case{PreviewGravity::Resize, {640, 480}, {320, 320}, {0, 0, 320, 320}},
             // The default: the whole picture, centred, with bars.
             Case{PreviewGravity::Aspect, {640, 480}, {320, 320}, {0, 40, 320, 240}},
             Case{PreviewGravity::Aspect, {1280, 720}, {1280, 820}, {0, 50, 1280, 720}},
             Case{PreviewGravity::Aspect, {0, 0}, {100, 50}, {0, 0, 100, 50}},
         }) {
        const QRectF r = CameraImageView::imageRect(c.image, c.view, c.gravity);
        EXPECT_NEAR(r.x(), c.placed.x(), 1e-9);
        EXPECT_NEAR(r.y(), c.placed.y(), 1e-9);
        EXPECT_NEAR(r.width(), c.placed.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.placed.height(), 1e-9);
    }
}

TEST(CameraImageViewTest, AStillEmittedOnAnotherThreadIsPaintedOnTheMainThread)
{
    CameraFrameFeed feed;
    EXPECT_FALSE(feed.watched());
    CameraImageView view;
    view.resize(40, 40);
    view.setGravity(PreviewGravity::Aspect);
    view.follow(&feed);
    EXPECT_FALSE(feed.watched()) << "a hidden view takes no frames";
    view.show();
    EXPECT_TRUE(feed.watched());

    // A 40 x 20 white picture: bars of 10 rows above and below.
    QImage white(40, 20, QImage::Format_RGB32);
    white.fill(Qt::white);
    std::thread capture([&] { emit feed.frameReady(white); });
    capture.join();
    EXPECT_EQ(view.imagesShown(), 0) << "queued, not shown on the capture's thread";
    QCoreApplication::processEvents();
    ASSERT_EQ(view.imagesShown(), 1);

    QImage shot(40, 40, QImage::Format_RGB32);
    shot.fill(Qt::black);
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(shot.pixelColor(20, 20), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(20, 5), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(20, 35), QColor(Qt::black));

    view.follow(nullptr);
    EXPECT_FALSE(feed.watched());
    emit feed.frameReady(white);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.imagesShown(), 1);
}

} // namespace
} // namespace tessivane
