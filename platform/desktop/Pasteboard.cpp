#include "platform/desktop/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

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

    std::vector<std::string> types() const override
    {
        std::vector<std::string> out;
        if (const QMimeData* mime = contents())
            for (const QString& format : mime->formats())
                out.push_back(format.toStdString());
        return out;
    }

    std::optional<QByteArray> dataForType(const std::string& type) const override
    {
        const QMimeData* mime = contents();
        const QString format = QString::fromStdString(type);
        if (!mime || !mime->hasFormat(format))
            return std::nullopt;
        return mime->data(format);
    }

    void setContents(const std::vector<Item>& items) override
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard)
            return;
        auto* mime = new QMimeData;
        for (const auto& [type, bytes] : items)
            mime->setData(QString::fromStdString(type), bytes);
        clipboard->setMimeData(mime, QClipboard::Clipboard); // the clipboard owns it
    }

private:
    static const QMimeData* contents()
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    }
};

} // namespace

std::unique_ptr<Pasteboard> Pasteboard::makeDefault() { return std::make_unique<QtPasteboard>(); }

} // namespace platform
