#pragma once
// The system's short click sound (a beep per step of a calibration, a tap confirmation).
#include <memory>
#include <string_view>

namespace platform {

class SystemSound {
public:
    virtual ~SystemSound() = default;

    // "audio" or "none" (no audio output: nothing is played) or a test backend's name.
    virtual std::string_view backendName() const = 0;
    // Plays the click once; a click still playing starts over. Never blocks.
    virtual void playClick() = 0;

    // Qt Multimedia's default audio output, or the silent backend when there is none, from
    // the multimedia module, loaded at the first click (MultimediaModule.h). Main thread only.
    static std::unique_ptr<SystemSound> makeDefault();
};

// No audio output: nothing is played.
class SilentSystemSound final : public SystemSound {
public:
    std::string_view backendName() const override { return "none"; }
    void playClick() override {}
};

} // namespace platform
