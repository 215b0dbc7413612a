#pragma once
// Keys the program takes while the user works on its overlay, whichever window has the
// keyboard focus: the overlay never takes the focus from the window beneath (so posted page
// keys reach that window), yet the program's own edit keys must work over it.
//
// The program gives the chords it wants and switches the grab on while its overlay takes
// input under the pointer, off otherwise; each press of a chord while on calls the handler on
// the main thread (a chord held down calls it once per press and per key repeat). Main thread
// only.
//
// Backends (makeDefault picks one):
//   - X11 (Qt on xcb): passive key grabs on the root window (also with Caps Lock and Num Lock
//     on); a chord another program has grabbed already is logged once and left to it;
//   - Qt: any other Qt platform: the chords are taken from key presses to the program's own
//     windows only.
#include <Qt>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

struct KeyChord {
    Qt::Key key = Qt::Key_unknown; // a letter chord uses the letter's upper-case key
    Qt::KeyboardModifiers modifiers;

    friend bool operator==(const KeyChord& a, const KeyChord& b)
    {
        return a.key == b.key && a.modifiers == b.modifiers;
    }
};

// "Ctrl+Shift+Z", "Delete", ...
std::string keyChordText(const KeyChord& chord);

class GlobalShortcuts {
public:
    using Handler = std::function<void(const KeyChord&)>;

    virtual ~GlobalShortcuts() = default;

    // "X11", "Qt" or the test backend's name.
    virtual std::string_view backendName() const = 0;

    // The chords taken while the grab is on; replaces the earlier ones (and re-grabs when on).
    virtual void setChords(std::vector<KeyChord> chords, Handler handler) = 0;
    // Switches the grab on or off (nothing when it already is).
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;

    static std::unique_ptr<GlobalShortcuts> makeDefault();
};

} // namespace platform
