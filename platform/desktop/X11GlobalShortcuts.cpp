/*
 * Catches key chords anywhere on the desktop by grabbing them on the X root window. Setting the
 * chords translates each into a keycode and a modifier mask, and enabling grabs them. The X server
 * then reports their presses to the root window, where a native event filter in Qt's event stream
 * matches them and calls the handler. The list of grabs is shared by grabbing, releasing and
 * matching, so it may change only while nothing is grabbed.
 */
#include "platform/desktop/X11GlobalShortcuts.h"

#include "platform/foundation/Log.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace platform {

namespace {

// The X keysym of a chord's key; 0 for keys the program does not bind.
KeySym keysymFor(Qt::Key key)
{
    // Letters and digits run in the same order in both sets, so the offset carries over: Key_C is
    // Key_A + 2 and gives XK_a + 2, which is XK_c.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return XK_a + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return XK_0 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Delete: return XK_Delete;
    case Qt::Key_Backspace: return XK_BackSpace;
    case Qt::Key_Escape: return XK_Escape;
    default: return 0;
    }
}

// The modifiers that count in a match. It covers whatever xModifiers() can return and leaves out
// the lock keys.
constexpr std::uint16_t chordModifierMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

std::uint16_t xModifiers(Qt::KeyboardModifiers modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        mask |= ControlMask;
    if (modifiers & Qt::AltModifier)
        mask |= Mod1Mask;
    if (modifiers & Qt::MetaModifier)
        mask |= Mod4Mask;
    return mask;
}

// Caps Lock and Num Lock (on the usual Mod2) must not keep a chord from matching.
constexpr std::uint16_t lockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

} // namespace

std::unique_ptr<X11GlobalShortcuts> X11GlobalShortcuts::open()
{
    auto* app = qGuiApp;
    if (!app)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    // Both handles are needed: Xlib's for the default screen and the keycode lookup, xcb's for the
    // grabs.
    if (!x11 || !x11->connection() || !x11->display())
        return nullptr;
    xcb_connection_t* connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    const int number = DefaultScreen(x11->display());
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < number && it.rem > 1; ++i) {
        xcb_screen_next(&it);
        screen = it.data;
    }
    if (!screen)
        return nullptr;
    return std::unique_ptr<X11GlobalShortcuts>(new X11GlobalShortcuts(x11->display(), connection, screen->root));
}

X11GlobalShortcuts::X11GlobalShortcuts(_XDisplay* display, xcb_connection_t* connection, std::uint32_t root)
    : display_(display), connection_(connection), root_(root)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11GlobalShortcuts::~X11GlobalShortcuts()
{
    // Once the application object is gone there is no filter to remove, and Qt's connection is not
    // touched.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
        ungrabAll();
    }
}

void X11GlobalShortcuts::setChords(std::vector<KeyChord> chords, Handler handler)
{
    const bool wasOn = enabled_;
    // The old grabs must be released while grabs_ still lists them; after clear() there would be
    // nothing to tell ungrabAll() what to release.
    setEnabled(false);
    grabs_.clear();
    for (const KeyChord& chord : chords) {
        const KeySym sym = keysymFor(chord.key);
        const KeyCode code = sym ? XKeysymToKeycode(display_, sym) : 0;
        // A chord without a key is logged and left out, and the others are still set.
        if (!code) {
            log::warning("Edit keys: " + keyChordText(chord) + " has no key on this keyboard");
            continue;
        }
        grabs_.push_back({chord, code, xModifiers(chord.modifiers)});
    }
    handler_ = std::move(handler);
    setEnabled(wasOn);
}

void X11GlobalShortcuts::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    if (enabled)
        grabAll();
    else
        ungrabAll();
}

// X matches the modifiers of a grab exactly, so each chord is grabbed four times, once for each
// state of Caps Lock and Num Lock. Each request is checked at once, and an error on one variant
// marks the chord as taken while the rest are still tried.
void X11GlobalShortcuts::grabAll()
{
    for (const Grab& grab : grabs_) {
        bool taken = false;
        for (std::uint16_t lock : lockVariants) {
            // Reported to the root window (not owner events), so that the handler sees the
            // press whichever window, the program's own included, has the focus.
            const xcb_void_cookie_t cookie =
                xcb_grab_key_checked(connection_, 0, root_, static_cast<std::uint16_t>(grab.modifiers | lock),
                                     grab.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                taken = true;
                std::free(error);
            }
        }
        const std::string text = keyChordText(grab.chord);
        // Grabbing is repeated whenever the shortcuts are enabled, so the set of reported texts
        // keeps the warning to one for each chord.
        if (taken && reported_.insert(text).second)
            log::warning("Edit keys: " + text + " is taken by another program; it does not reach Quillray3");
    }
    xcb_flush(connection_);
}

// Walks the same combinations of key and lock state as grabAll(), so that no variant stays
// grabbed.
void X11GlobalShortcuts::ungrabAll()
{
    for (const Grab& grab : grabs_)
        for (std::uint16_t lock : lockVariants)
            xcb_ungrab_key(connection_, grab.keycode, root_, static_cast<std::uint16_t>(grab.modifiers | lock));
    xcb_flush(connection_);
}

bool X11GlobalShortcuts::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    // Presses still queued when the shortcuts are switched off are passed on to Qt.
    if (!enabled_ || eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    if (press->event != root_)
        return false;
    // Drops the lock keys from the state. Ctrl+Shift with Num Lock on is 4 + 1 + 16 = 21, which
    // the mask turns into 5, the value stored for the chord.
    const auto modifiers = static_cast<std::uint16_t>(press->state & chordModifierMask);
    for (const Grab& grab : grabs_) {
        if (grab.keycode != press->detail || grab.modifiers != modifiers)
            continue;
        if (handler_) {
            const Handler handler = handler_; // the handler may set new chords
            handler(grab.chord);
        }
        // Returning true keeps Qt from handling the press; that holds for a matching chord even
        // when no handler is set.
        return true;
    }
    return false;
}

} // namespace platform
