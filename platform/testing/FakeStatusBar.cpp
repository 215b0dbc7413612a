/*
 * Hands each item to the caller and keeps a borrowed pointer for lastItem().
 */
#include "platform/testing/FakeStatusBar.h"

namespace platform::testing {

std::unique_ptr<StatusItem> FakeStatusBar::makeStatusItem()
{
    auto item = std::make_unique<FakeStatusItem>(tray_);
    items_.push_back(item.get());
    return item;
}

} // namespace platform::testing
