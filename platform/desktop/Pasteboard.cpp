#include "platform/desktop/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform {

namespace {

class QtPasteboard final : public Pasteboard {
public:
    void setImage(const QImage& image) override
    {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setImage(image, QClipboard::Clipboard);
    }

    QImage image() const override
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard ? clipboard->image(QClipboard::Clipboard) : QImage();
    }
};

} // namespace

std::unique_ptr<Pasteboard> Pasteboard::makeDefault() { return std::make_unique<QtPasteboard>(); }

} // namespace platform
