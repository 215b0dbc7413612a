/*
 * Filters the recorded hints and restacking calls for a test's checks, keeping their order.
 */
#include "platform/testing/FakeDesktopWindows.h"

namespace platform::testing {

std::vector<bool> FakeDesktopWindows::appliedValues(const QWindow& window, WindowHint hint) const
{
    std::vector<bool> values;
    for (const Applied& a : applied_)
        if (a.window == &window && a.hint == hint)
            values.push_back(a.on);
    return values;
}

std::vector<const QWindow*> FakeDesktopWindows::raised() const
{
    std::vector<const QWindow*> windows;
    for (const Restack& r : restacks_)
        if (r.raised)
            windows.push_back(r.window);
    return windows;
}

void FakeDesktopWindows::clear()
{
    // Only the two records are emptied: scripted stacking answers, the count of stacking checks
    // and the compositing state stay as they were.
    applied_.clear();
    restacks_.clear();
}

} // namespace platform::testing
