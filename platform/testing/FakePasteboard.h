#pragma once
// Test backend of Pasteboard: contents kept in memory, with a count of the replacements and of
// the reads of each format. A picture is offered as "image/png".
#include "platform/desktop/Pasteboard.h"

#include <map>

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
        ++reads_[type];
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
    // How often the bytes of the format were asked for.
    int reads(const std::string& type) const
    {
        const auto found = reads_.find(type);
        return found == reads_.end() ? 0 : found->second;
    }

private:
    QImage image_;
    std::vector<Item> items_;
    int setCalls_ = 0;
    mutable std::map<std::string, int> reads_;
};

} // namespace platform::testing
