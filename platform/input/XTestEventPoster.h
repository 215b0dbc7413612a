#pragma once
// Posts mouse and key events through the X server's XTest extension, at exact root-window
// pixels. Needs no permission beyond the X connection; the X server follows each button's
// state, so a press of a button this poster holds already (or a release of one it does not
// hold) is left out while the pointer still moves to the event's location.
#include "platform/input/DesktopLayout.h"
#include "platform/input/EventPoster.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct _XDisplay;

namespace platform {

class XTestEventPoster final : public EventPoster {
public:
    // Opens its own connection to the display (null: $DISPLAY) and checks the extension; null
    // with *error set when either is missing. Logical positions are mapped to pixels through
    // the layout (taken as pixels when the layout is empty).
    static std::unique_ptr<XTestEventPoster> open(std::function<DesktopLayout()> layout, std::string* error,
                                                  const char* displayName = nullptr);
    ~XTestEventPoster() override;
    XTestEventPoster(const XTestEventPoster&) = delete;
    XTestEventPoster& operator=(const XTestEventPoster&) = delete;

    bool isConnected() const override { return true; }
    std::string_view backendName() const override { return "XTest"; }
    bool postMouseEvent(const MouseEvent& event) override;
    bool postKeyEvent(PostedKey key, bool down) override;

    const std::string& displayName() const { return displayName_; }

private:
    XTestEventPoster(_XDisplay* display, std::function<DesktopLayout()> layout);

    std::mutex mutex_;
    _XDisplay* display_;
    std::function<DesktopLayout()> layout_;
    std::string displayName_;
    bool leftHeld_ = false;
    bool rightHeld_ = false;
    std::atomic<bool> warnedKeys_{false};
};

} // namespace platform
