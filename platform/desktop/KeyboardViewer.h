#pragma once
// The desktop's on-screen keyboard, for typing with the pen alone.
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct KeyboardViewerResult {
    std::string error; // empty on success
    bool ok() const { return error.empty(); }
};

class KeyboardViewer {
public:
    virtual ~KeyboardViewer() = default;

    // Whether an on-screen keyboard is installed at all.
    virtual bool isAvailable() const = 0;
    // Shows the keyboard, starting it when it is not running. A keyboard that is missing or
    // does not start is an error.
    virtual KeyboardViewerResult show() = 0;
    // Hides the keyboard; hiding one that is not shown is not an error.
    virtual KeyboardViewerResult hide() = 0;
    // Whether the keyboard is shown now.
    virtual bool isShown() const = 0;

    // "onboard" (optional at run time: without it show() says so).
    static std::unique_ptr<KeyboardViewer> makeDefault();
};

} // namespace platform
