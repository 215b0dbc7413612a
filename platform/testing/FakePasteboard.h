#pragma once
// Test backend of Pasteboard: contents kept in memory, with a count of the replacements. A
// picture is offered as "image/png".
#include "platform/desktop/Pasteboard.h"

namespace platform::testing {

class FakePasteboard final : public Pasteboard {
public:
    static constexpr const char* imageType = "image/png";

    void setImage(const QImage& image) override
    {
        items_.clear();
        image_ = image;
        ++setCalls_;
    }
    QImage image() const override { return image_; }

    std::vector<std::string> types() const override
    {
        std::vector<std::string> out;
        for (const auto& item : items_)
            out.push_back(item.first);
        if (!image_.isNull())
            out.push_back(imageType);
        return out;
    }
    std::optional<QByteArray> dataForType(const std::string& type) const override
    {
        for (const auto& item : items_)
            if (item.first == type)
                return item.second;
        return std::nullopt;
    }
    void setContents(const std::vector<Item>& items) override
    {
        image_ = QImage();
        items_ = items;
        ++setCalls_;
    }

    int setCalls() const { return setCalls_; }

private:
    QImage image_;
    std::vector<Item> items_;
    int setCalls_ = 0;
};

} // namespace platform::testing
