#include "platform/desktop/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <map>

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

// A drag's content from another program is read from it over the window system, one round
// trip per read, and the source need not answer a second read as it answered the first: each
// format is read once and kept for the pasteboard's life.
class MimeDataPasteboard final : public Pasteboard {
public:
    explicit MimeDataPasteboard(const QMimeData& mime) : mime_(mime) {}

    void setImage(const QImage&) override {}
    QImage image() const override
    {
        if (!image_)
            image_ = qvariant_cast<QImage>(mime_.imageData());
        return *image_;
    }

    std::vector<std::string> types() const override
    {
        if (!types_) {
            types_.emplace();
            for (const QString& format : mime_.formats())
                types_->push_back(format.toStdString());
        }
        return *types_;
    }

    std::optional<QByteArray> dataForType(const std::string& type) const override
    {
        if (const auto known = read_.find(type); known != read_.end())
            return known->second;
        const std::vector<std::string> offered = types();
        std::optional<QByteArray> bytes;
        if (std::find(offered.begin(), offered.end(), type) != offered.end())
            bytes = mime_.data(QString::fromStdString(type));
        return read_.emplace(type, std::move(bytes)).first->second;
    }

    void setContents(const std::vector<Item>&) override {}

private:
    const QMimeData& mime_;
    mutable std::optional<std::vector<std::string>> types_;
    mutable std::map<std::string, std::optional<QByteArray>> read_;
    mutable std::optional<QImage> image_;
};

} // namespace

std::unique_ptr<Pasteboard> Pasteboard::overMimeData(const QMimeData& mime)
{
    return std::make_unique<MimeDataPasteboard>(mime);
}

std::unique_ptr<Pasteboard> Pasteboard::makeDefault() { return std::make_unique<QtPasteboard>(); }

} // namespace platform
