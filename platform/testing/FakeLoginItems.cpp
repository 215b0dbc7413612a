#include "platform/testing/FakeLoginItems.h"

#include <algorithm>

namespace platform::testing {

bool FakeLoginItems::contains(const std::string& executable) const
{
    return std::any_of(items_.begin(), items_.end(),
                       [&](const LoginItem& item) { return item.executable == executable; });
}

LoginItemResult FakeLoginItems::add(const std::string& name, const std::string& executable)
{
    ++addCalls_;
    if (!failure_.empty())
        return {failure_};
    items_.push_back(LoginItem{name + ".desktop", executable, false});
    return {};
}

LoginItemResult FakeLoginItems::remove(const std::string& executable)
{
    if (!failure_.empty())
        return {failure_};
    std::erase_if(items_, [&](const LoginItem& item) { return item.executable == executable; });
    return {};
}

} // namespace platform::testing
