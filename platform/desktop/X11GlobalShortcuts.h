#pragma once
// GlobalShortcuts on X11, through Qt's xcb connection: passive grabs of the chords' keys on
// the root window, and a native event filter that takes the key presses the grabs report.
#include "platform/desktop/GlobalShortcuts.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

struct _XDisplay;
struct xcb_connection_t;

namespace platform {

class X11GlobalShortcuts final : public GlobalShortcuts, public QAbstractNativeEventFilter {
public:
    // Null when the Qt application does not run on xcb.
    static std::unique_ptr<X11GlobalShortcuts> open();
    ~X11GlobalShortcuts() override;

    std::string_view backendName() const override { return "X11"; }
    void setChords(std::vector<KeyChord> chords, Handler handler) override;
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return enabled_; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        KeyChord chord;
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0; // X modifier mask
    };
    X11GlobalShortcuts(_XDisplay* display, xcb_connection_t* connection, std::uint32_t root);

    void grabAll();
    void ungrabAll();

    _XDisplay* display_;
    xcb_connection_t* connection_;
    std::uint32_t root_;
    std::vector<Grab> grabs_;
    Handler handler_;
    bool enabled_ = false;
    std::set<std::string> reported_; // chords already logged as taken by another program
};

} // namespace platform
