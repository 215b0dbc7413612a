// Measures how long a program's interface thread is held: every 20 ms it sends the program's
// window the window manager's ping (_NET_WM_PING), which the toolkit answers from its event
// loop on the interface thread, and keeps the longest wait for an answer. Ends after the given
// seconds, or earlier once the window is gone, and prints "longest <ms>" (the ping still
// unanswered at the end counts with its wait so far).
//   stall_probe WINDOW SECONDS
#include "tests/e2e/XcbAtom.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>

using e2e::atom;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: stall_probe WINDOW SECONDS\n", stderr);
        return 2;
    }
    const xcb_window_t window = xcb_window_t(std::strtoul(argv[1], nullptr, 0));
    const double seconds = std::atof(argv[2]);
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fputs("stall_probe: no display\n", stderr);
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(connection, "_NET_WM_PING");
    // The answer goes to the root window for its structure-notify listeners.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::uint32_t serial = 0, outstanding = 0;
    Clock::time_point sent{};
    double longest = 0;
    bool gone = false;
    while (!gone && ms(Clock::now() - start) < seconds * 1000) {
        if (!outstanding) {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = protocols;
            message.data.data32[0] = ping;
            message.data.data32[1] = outstanding = ++serial;
            message.data.data32[2] = window;
            xcb_void_cookie_t cookie = xcb_send_event_checked(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                              reinterpret_cast<const char*>(&message));
            if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
                std::free(error);
                gone = true; // the window is gone
                break;
            }
            sent = Clock::now();
        }
        pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&fd, 1, 20);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* answer = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (answer->data.data32[0] == ping && outstanding && answer->data.data32[1] == outstanding) {
                    const double waited = ms(Clock::now() - sent);
                    if (waited > longest)
                        longest = waited;
                    outstanding = 0;
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection))
            break;
        if (outstanding) {
            // Paced: the next ping goes 20 ms after the answer.
            const double waited = ms(Clock::now() - sent);
            if (waited > longest)
                longest = waited;
        } else {
            poll(nullptr, 0, 20);
        }
    }
    std::printf("longest %.0f\n", longest);
    xcb_disconnect(connection);
    return 0;
}
