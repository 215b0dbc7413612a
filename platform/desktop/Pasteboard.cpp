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

class MimeDataPasteboard final : public Pasteboard {
public:
    explicit MimeDataPasteboard(const QMimeData& mime) : mime_(mime) {}

    void setImage(const QImage&) override {}
    QImage image() const override { return qvariant_cast<QImage>(mime_.imageData()); }

    std::vector<std::string> types() const override
    {
        std::vector<std::string> out;
        for (const QString& format : mime_.formats())
            out.push_back(format.toStdString());
        return out;
    }

    std::optional<QByteArray> dataForType(const std::string& type) const override
    {
        const QString format = QString::fromStdString(type);
        if (!mime_.hasFormat(format))
            return std::nullopt;
        return mime_.data(format);
    }

    void setContents(const std::vector<Item>&) override {}

private:
    const QMimeData& mime_;
};

} // namespace

std::unique_ptr<Pasteboard> Pasteboard::overMimeData(const QMimeData& mime)
{
    return std::make_unique<MimeDataPasteboard>(mime);
}

std::unique_ptr<Pasteboard> Pasteboard::makeDefault() { return std::make_unique<QtPasteboard>(); }

} // namespace platform
