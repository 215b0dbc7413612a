#pragma once
// The capture's stills as images for the preview views. The capture emits on its own threads;
// a view connected to it (an AutoConnection to an object of the main thread) gets each image
// queued on the main thread.
#include <QImage>
#include <QObject>

namespace tessivane {

class CameraFrameFeed : public QObject {
    Q_OBJECT
public:
    // Someone is connected (the capture makes no image for nobody).
    bool watched() const { return receivers(SIGNAL(frameReady(QImage))) > 0; }

signals:
    void frameReady(const QImage& image);
};

} // namespace tessivane
