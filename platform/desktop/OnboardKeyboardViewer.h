#pragma once
// KeyboardViewer backed by the "onboard" keyboard: shown and hidden over its session D-Bus
// interface when it runs, else started as a child process (which ends with this program).
#include "platform/desktop/KeyboardViewer.h"

#include <QProcess>

#include <memory>

namespace platform {

class OnboardKeyboardViewer final : public KeyboardViewer {
public:
    // `program` is the keyboard's executable, a name looked up in PATH or an absolute path.
    explicit OnboardKeyboardViewer(std::string program = "onboard");
    ~OnboardKeyboardViewer() override;

    bool isAvailable() const override;
    KeyboardViewerResult show() override;
    KeyboardViewerResult hide() override;
    bool isShown() const override;

private:
    std::string executable() const;
    bool onBus() const;
    bool callOnBus(const char* method) const;

    std::string program_;
    std::unique_ptr<QProcess> process_;
};

} // namespace platform
