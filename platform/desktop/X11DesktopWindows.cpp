/*
 * Applies window hints, restacks windows and answers questions about the desktop, using the xcb
 * connection that Qt already holds. Hints take three routes: client messages to the root window,
 * which ask the window manager to act; input regions set through the SHAPE extension; and a
 * property written on the window itself. Requests are only buffered by the helpers, so the public
 * operations flush them at the end. The queries read properties or a selection owner and wait for
 * the X server's reply. The connection stays Qt's and is not closed here.
 */
#include "platform/desktop/X11DesktopWindows.h"

#include "platform/desktop/XcbAtom.h"
#include "platform/foundation/Log.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {
constexpr std::uint32_t netWmStateRemove = 0;
constexpr std::uint32_t netWmStateAdd = 1;
// The source indication of EWMH messages: the request comes from an ordinary application, not from
// a pager.
constexpr std::uint32_t sourceApplication = 1;
// The EWMH desktop number that stands for being on all desktops.
constexpr std::uint32_t allDesktops = 0xFFFFFFFFu;
} // namespace

std::unique_ptr<X11DesktopWindows> X11DesktopWindows::open()
{
    auto* app = qGuiApp;
    if (!app)
        return nullptr;
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return nullptr;
    xcb_connection_t* connection = x11->connection();

    // The screen Qt's connection was opened for (the display name's screen number).
    int screenNumber = 0;
    // xcb_parse_display allocates the host name, which is freed below. When parsing fails the
    // pointer is still null, which free accepts, and screen 0 is used.
    char* host = nullptr;
    int display = 0;
    if (!xcb_parse_display(nullptr, &host, &display, &screenNumber))
        screenNumber = 0;
    std::free(host);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    xcb_screen_t* screen = it.data;
    // Stops at the last screen when the number is too high: with 2 screens and number 5, one step
    // is made and the second screen is used.
    for (int i = 0; i < screenNumber && it.rem > 1; ++i) {
        xcb_screen_next(&it);
        screen = it.data;
    }
    if (!screen)
        return nullptr;

    // This reply belongs to xcb's own cache and must not be freed, unlike the property replies
    // below.
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    const bool hasShape = shape && shape->present;
    if (!hasShape)
        log::warning("X11: the display has no SHAPE extension; click-through windows use Qt's input flag");
    return std::unique_ptr<X11DesktopWindows>(
        new X11DesktopWindows(connection, screen->root, screenNumber, hasShape));
}

X11DesktopWindows::X11DesktopWindows(xcb_connection_t* connection, std::uint32_t root, int screenNumber,
                                     bool hasShape)
    : connection_(connection), root_(root), screenNumber_(screenNumber), hasShape_(hasShape)
{
}

// Answers from the cache where it can. A failed lookup is not stored, so a later call tries again;
// callers that need the atom test for XCB_ATOM_NONE.
std::uint32_t X11DesktopWindows::atom(const std::string& name) const
{
    if (const auto it = atoms_.find(name); it != atoms_.end())
        return it->second;
    const std::uint32_t value = internXcbAtom(connection_, name);
    if (value != XCB_ATOM_NONE)
        atoms_.emplace(name, value);
    return value;
}

// Sends a client message about a window to the root, with the two substructure masks through which
// a window manager receives such requests. The fourth value is fixed to the source indication,
// where _NET_WM_STATE expects it. The caller flushes.
void X11DesktopWindows::sendToRoot(std::uint32_t window, std::uint32_t type, std::uint32_t d0, std::uint32_t d1,
                                   std::uint32_t d2) const
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = d2;
    event.data.data32[3] = sourceApplication;
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

// One _NET_WM_STATE message can change two states at once; a second value of 0 means there is only
// one.
void X11DesktopWindows::setNetWmState(std::uint32_t window, bool on, const char* first, const char* second) const
{
    sendToRoot(window, atom("_NET_WM_STATE"), on ? netWmStateAdd : netWmStateRemove, atom(first),
               second ? atom(second) : 0);
}

// Falls back to desktop 0 when the root window has no readable value. applyHint() uses the result
// to place a window that stops being sticky.
std::uint32_t X11DesktopWindows::currentDesktop() const
{
    const std::uint32_t property = atom("_NET_CURRENT_DESKTOP");
    if (property == XCB_ATOM_NONE)
        return 0;
    xcb_get_property_cookie_t cookie = xcb_get_property(connection_, 0, root_, property, XCB_ATOM_CARDINAL, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr);
    std::uint32_t desktop = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        desktop = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return desktop;
}

void X11DesktopWindows::applyHint(QWindow& window, WindowHint hint, bool on)
{
    const auto id = static_cast<std::uint32_t>(window.winId());
    switch (hint) {
    case WindowHint::ClickThrough:
        if (!hasShape_) {
            // The fallback goes through Qt and queues no xcb request here, so it returns before
            // the flush.
            window.setFlag(Qt::WindowTransparentForInput, on);
            return;
        }
        // An empty list of rectangles makes the input region empty, so clicks fall through to what
        // lies below. Setting the mask to none removes the region, and the whole window takes
        // input again.
        if (on)
            xcb_shape_rectangles(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0,
                                 0, 0, nullptr);
        else
            xcb_shape_mask(connection_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_NONE);
        break;
    case WindowHint::Above:
        setNetWmState(id, on, "_NET_WM_STATE_ABOVE");
        break;
    case WindowHint::Sticky:
        setNetWmState(id, on, "_NET_WM_STATE_STICKY");
        // _NET_WM_DESKTOP carries its source indication in the second value, so it is passed here
        // explicitly. Switching the hint off leaves the window on the desktop now shown.
        sendToRoot(id, atom("_NET_WM_DESKTOP"), on ? allDesktops : currentDesktop(), sourceApplication, 0);
        break;
    case WindowHint::SkipTaskbar:
        setNetWmState(id, on, "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER");
        break;
    case WindowHint::Fixed:
        setFixed(id, on);
        break;
    }
    xcb_flush(connection_);
}

void X11DesktopWindows::setFixed(std::uint32_t window, bool on) const
{
    // _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status. The window's frame
    // stays as Qt made it (no decorations for a frameless window): only the functions change.
    // Window managers that read the functions drop "move" and "resize" from the window's
    // allowed actions (_NET_WM_ALLOWED_ACTIONS), which ends Alt+drag moving and resizing.
    constexpr std::uint32_t functionsGiven = 1u << 0;
    constexpr std::uint32_t decorationsGiven = 1u << 1;
    constexpr std::uint32_t functionAll = 1u << 0;
    const std::uint32_t property = atom("_MOTIF_WM_HINTS");
    if (property == XCB_ATOM_NONE)
        return;
    // The property is read first so that its other fields survive. For a frameless window holding
    // {2, 0, 0, 0, 0}, fixing writes {3, 0, 0, 0, 0} and releasing writes {3, 1, 0, 0, 0}.
    std::uint32_t hints[5] = {0, 0, 0, 0, 0};
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, window, property, property, 0, 5), nullptr);
    // Five values of 4 bytes make 20; a missing or shorter property leaves the zeros in place.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 20)
        std::memcpy(hints, xcb_get_property_value(reply), sizeof hints);
    std::free(reply);
    hints[0] |= functionsGiven;
    hints[1] = on ? 0 : functionAll; // fixed: no function at all (not even closing)
    // Without its flag the decorations field has no meaning, so no stray value is written back.
    if (!(hints[0] & decorationsGiven))
        hints[2] = 0;
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, property, property, 32, 5, hints);
}

void X11DesktopWindows::raise(QWindow& window)
{
    window.raise();
    // A window manager may leave an application's own restack request unanswered (one that
    // holds back raises from windows without the focus); it answers the EWMH request, sent
    // as a pager does, for a window it manages: to the top of the window's layer.
    constexpr std::uint32_t sourcePager = 2;
    constexpr std::uint32_t above = 0; // XCB_STACK_MODE_ABOVE
    const std::uint32_t restack = atom("_NET_RESTACK_WINDOW");
    if (restack == XCB_ATOM_NONE)
        return;
    // Built here and not with sendToRoot(), because this message has its source indication in the
    // first value, and the fourth stays 0.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<std::uint32_t>(window.winId());
    event.type = restack;
    event.data.data32[0] = sourcePager;
    event.data.data32[1] = XCB_NONE; // no sibling
    event.data.data32[2] = above;
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

// Tells whether the given windows appear in the window manager's stacking list in the given order,
// other windows between them allowed. With the list 10, 20, 30, the windows 10 and 30 have places
// 0 and 2 and give true; 30 and then 10 give false. Null entries are skipped, and an empty list
// gives true.
std::optional<bool> X11DesktopWindows::stackedBottomToTop(const std::vector<QWindow*>& windows) const
{
    const std::uint32_t property = atom("_NET_CLIENT_LIST_STACKING");
    if (property == XCB_ATOM_NONE)
        return std::nullopt;
    // At most this many managed windows are read: far more than a desktop holds.
    constexpr std::uint32_t mostWindows = 1u << 16;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, property, XCB_ATOM_WINDOW, 0, mostWindows), nullptr);
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 32) {
        std::free(reply);
        return std::nullopt; // no window manager that reports its stacking
    }
    const int count = xcb_get_property_value_length(reply) / 4;
    const auto* ids = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    bool ordered = true;
    int lastPlace = -1;
    for (QWindow* window : windows) {
        if (!window)
            continue;
        const auto id = static_cast<std::uint32_t>(window->winId());
        int place = -1;
        for (int i = 0; i < count; ++i)
            if (ids[i] == id) {
                place = i;
                break;
            }
        // A window absent from the list keeps place -1, which is never above lastPlace, so it
        // gives false, as does a window named twice.
        if (place <= lastPlace) {
            ordered = false;
            break;
        }
        lastPlace = place;
    }
    std::free(reply);
    return ordered;
}

void X11DesktopWindows::lower(QWindow& window) { window.lower(); }

// A compositing manager owns a selection named after its screen, _NET_WM_CM_S0 for screen 0, so
// having an owner is the sign that one runs. A failed query counts as none.
std::optional<bool> X11DesktopWindows::compositingManagerRunning() const
{
    const std::uint32_t selection = atom("_NET_WM_CM_S" + std::to_string(screenNumber_));
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, selection), nullptr);
    const bool owned = reply && reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

} // namespace platform
