#pragma once
// Test backend of GlobalShortcuts: remembers the chords and whether the grab is on; press()
// stands for the user pressing a chord.
#include "platform/desktop/GlobalShortcuts.h"

#include <algorithm>

namespace platform::testing {

class FakeGlobalShortcuts final : public GlobalShortcuts {
public:
    std::string_view backendName() const override { return "fake"; }
    void setChords(std::vector<KeyChord> chords, Handler handler) override
    {
        chords_ = std::move(chords);
        handler_ = std::move(handler);
    }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    bool isEnabled() const override { return enabled_; }

    const std::vector<KeyChord>& chords() const { return chords_; }
    // Whether the press was taken (the grab is on and the chord is one of the program's).
    bool press(const KeyChord& chord)
    {
        if (!enabled_ || !handler_ || std::find(chords_.begin(), chords_.end(), chord) == chords_.end())
            return false;
        handler_(chord);
        return true;
    }

private:
    std::vector<KeyChord> chords_;
    Handler handler_;
    bool enabled_ = false;
};

} // namespace platform::testing
