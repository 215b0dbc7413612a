/*
 * Keeps an availability switch, a shown flag and two counters in memory; show() and hide() move
 * the flag, and the test reads the outcome through isShown() and the counters.
 */
#pragma once
// Test backend of KeyboardViewer: an on-screen keyboard that is there or not, shown or not.
#include "platform/desktop/KeyboardViewer.h"

namespace platform::testing {

class FakeKeyboardViewer final : public KeyboardViewer {
public:
    bool isAvailable() const override { return available_; }
    KeyboardViewerResult show() override
    {
        // Counted before the availability check, so refused calls are included.
        ++showCalls_;
        if (!available_)
            return {"the on-screen keyboard is not installed"};
        shown_ = true;
        return {};
    }
    KeyboardViewerResult hide() override
    {
        ++hideCalls_;
        shown_ = false;
        return {};
    }
    bool isShown() const override { return shown_; }

    // Leaves shown_ alone: a keyboard already shown stays so until hide().
    void setAvailable(bool available) { available_ = available; }
    int showCalls() const { return showCalls_; }
    int hideCalls() const { return hideCalls_; }

private:
    bool available_ = true;
    bool shown_ = false;
    int showCalls_ = 0;
    int hideCalls_ = 0;
};

} // namespace platform::testing
