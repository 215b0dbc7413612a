#pragma once
// The general pasteboard (the desktop's clipboard), for pictures: every screen capture the
// program takes replaces its contents with the picture.
#include <QImage>

#include <memory>

namespace platform {

class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // Replaces the pasteboard's contents with the picture.
    virtual void setImage(const QImage& image) = 0;
    // The picture on the pasteboard; null when it holds none.
    virtual QImage image() const = 0;

    // QClipboard of the Qt application. Main thread only.
    static std::unique_ptr<Pasteboard> makeDefault();
};

} // namespace platform
