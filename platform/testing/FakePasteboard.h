#pragma once
// Test backend of Pasteboard: a picture kept in memory, with a count of the replacements.
#include "platform/desktop/Pasteboard.h"

namespace platform::testing {

class FakePasteboard final : public Pasteboard {
public:
    void setImage(const QImage& image) override
    {
        image_ = image;
        ++setCalls_;
    }
    QImage image() const override { return image_; }

    int setCalls() const { return setCalls_; }

private:
    QImage image_;
    int setCalls_ = 0;
};

} // namespace platform::testing
