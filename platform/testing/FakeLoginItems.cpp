/*
 * Keeps the items in a vector and matches them in two ways: add replaces by file name, while
 * contains and remove compare the executable. A set failure makes add and remove return with the
 * list untouched.
 */
#include "platform/testing/FakeLoginItems.h"

#include <algorithm>

namespace platform::testing {

bool FakeLoginItems::contains(const std::string& executable) const
{
    return std::any_of(items_.begin(), items_.end(),
                       [&](const LoginItem& item) { return item.executable == executable; });
}

LoginItemResult FakeLoginItems::add(const std::string& name, const std::string& executable,
                                    const std::vector<std::string>& environment)
{
    // Failed attempts count too.
    ++addCalls_;
    if (!failure_.empty())
        return {failure_};
    const std::string file = name + ".desktop";
    // The item of that name, wherever its folder is, is replaced.
    std::erase_if(items_, [&](const LoginItem& item) {
        // "App.desktop" matches itself and "/x/App.desktop", but not "MyApp.desktop", which has no
        // slash before the suffix. The size test comes first so that the subtractions cannot wrap.
        return item.file == file ||
               (item.file.size() > file.size() && item.file.compare(item.file.size() - file.size(), file.size(), file) == 0 &&
                item.file[item.file.size() - file.size() - 1] == '/');
    });
    items_.push_back(LoginItem{file, executable, false, environment});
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
