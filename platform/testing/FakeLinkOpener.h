#pragma once
// Test backend of LinkOpener: records the links it was asked to open.
#include "platform/desktop/LinkOpener.h"

#include <vector>

namespace platform::testing {

class FakeLinkOpener final : public LinkOpener {
public:
    bool openURL(const QUrl& url) override
    {
        opened.push_back(url);
        return true;
    }
    std::vector<QUrl> opened;
};

} // namespace platform::testing
