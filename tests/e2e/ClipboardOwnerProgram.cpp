// Owns the desktop's clipboard and answers it badly, for the clipboard tests:
//   clipboard_owner silent              owns it and never answers anything;
//   clipboard_owner no-data FORMAT      offers FORMAT (TARGETS answers) and never gives it;
//   clipboard_owner incr FORMAT BYTES ANNOUNCED [FILE]
//                                       offers FORMAT and gives it as an incremental transfer, in
//                                       chunks of 64 KB, of BYTES bytes ('a's) or of the file's
//                                       bytes, whose start announces ANNOUNCED bytes.
// Prints "owning" once it owns the clipboard; for incr, "sent <bytes>" whenever a transfer ends
// or stops (its requestor no longer asks for the next chunk within 2 s). Runs until killed.
#include "tests/e2e/XcbAtom.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using e2e::atom;

namespace {

// One chunk fits in a single core X request, whose 16-bit length field limits it to 262140 bytes.
constexpr std::size_t chunkBytes = 64 * 1024;

// State of the incremental transfer in progress. A new request for the format overwrites it, so
// one transfer is followed at a time. While active is false, property events and the time limit
// are ignored.
struct Transfer {
    xcb_window_t requestor = 0;
    xcb_atom_t property = 0;
    xcb_atom_t type = 0;
    std::uint64_t sent = 0;
    bool active = false;
    // Time of the request or of the last chunk written; the 2 s limit counts from here.
    std::chrono::steady_clock::time_point lastAsk;
};

} // namespace

// Returns 2 on wrong arguments and 1 without a display or the clipboard. Once it owns the
// clipboard it stays in one of the endless loops below.
int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    // The exact counts per mode are what make the later reads of argv[2] to argv[5] valid.
    if (!(mode == "silent" && argc == 2) && !(mode == "no-data" && argc == 3) && !(mode == "incr" && (argc == 5 || argc == 6))) {
        std::fprintf(stderr, "usage: %s silent | no-data FORMAT | incr FORMAT BYTES ANNOUNCED [FILE]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    // An unmapped input-only window is enough: it serves as the selection's owner and receives the
    // requests.
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = atom(connection, "CLIPBOARD");
    const xcb_atom_t targets = atom(connection, "TARGETS");
    const xcb_atom_t incr = atom(connection, "INCR");
    const xcb_atom_t format = argc > 2 ? atom(connection, argv[2]) : xcb_atom_t(XCB_ATOM_NONE);
    std::vector<char> content;
    if (argc == 6) {
        std::ifstream file(argv[5], std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // With FILE the size comes from the file and BYTES is not read. ANNOUNCED is independent of
    // the total, so the announcement can differ from what is sent.
    const std::uint64_t total = argc == 6 ? content.size() : mode == "incr" ? std::strtoull(argv[3], nullptr, 10) : 0;
    const std::uint32_t announced = mode == "incr" ? std::uint32_t(std::strtoul(argv[4], nullptr, 10)) : 0;

    xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
    // Setting the owner gives no reply, so the owner is asked for and compared. The round trip
    // also pushes the buffered request to the server, which silent mode relies on because it never
    // flushes.
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard), nullptr);
    if (!owner || owner->owner != window) {
        std::fprintf(stderr, "cannot own the clipboard\n");
        return 1;
    }
    std::free(owner);
    std::printf("owning\n");
    // Into a pipe stdout is block-buffered; without the flush a waiting test would not see the
    // line.
    std::fflush(stdout);
    if (mode == "silent") {
        for (;;)
            poll(nullptr, 0, -1); // never reads its events
    }

    const std::vector<char> chunk(chunkBytes, 'a');
    Transfer transfer;
    // Writes the next chunk into the requestor's property. The empty chunk after the data is the
    // end mark: 150000 bytes go out as 65536, 65536, 18928 and 0, and then "sent 150000" is
    // printed. A total of 0 sends the end mark at once.
    const auto sendChunk = [&] {
        const std::uint64_t left = total - transfer.sent;
        const std::uint32_t bytes = std::uint32_t(left < chunkBytes ? left : chunkBytes);
        const char* from = content.empty() ? chunk.data() : content.data() + transfer.sent;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property, transfer.type,
                            8, bytes, from);
        transfer.sent += bytes;
        if (bytes == 0) {
            transfer.active = false;
            std::printf("sent %llu\n", static_cast<unsigned long long>(transfer.sent));
            std::fflush(stdout);
        }
        transfer.lastAsk = std::chrono::steady_clock::now();
    };

    pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
    for (;;) {
        xcb_flush(connection);
        // The 200 ms timeout lets the limit below be checked even when no event arrives.
        poll(&fd, 1, 200);
        if (transfer.active && std::chrono::steady_clock::now() - transfer.lastAsk > std::chrono::seconds(2)) {
            // Cleared so that a stopped transfer is reported once and a late deletion sends
            // nothing more.
            transfer.active = false;
            std::printf("sent %llu\n", static_cast<unsigned long long>(transfer.sent));
            std::fflush(stdout);
        }
        // Drains the queue, since xcb may have read several events from the socket at once and
        // poll would not wake for those.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The top bit marks events sent by another client and is not part of the kind.
            const std::uint8_t kind = event->response_type & ~0x80;
            if (kind == XCB_SELECTION_REQUEST) {
                const auto& request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
                xcb_selection_notify_event_t notify{};
                notify.response_type = XCB_SELECTION_NOTIFY;
                notify.time = request.time;
                notify.requestor = request.requestor;
                notify.selection = request.selection;
                notify.target = request.target;
                // A notify without a property is a refusal; targets other than TARGETS and the
                // format get this.
                notify.property = XCB_ATOM_NONE;
                bool answer = true;
                if (request.target == targets) {
                    const xcb_atom_t offered[] = {targets, format};
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, request.property,
                                        XCB_ATOM_ATOM, 32, 2, offered);
                    notify.property = request.property;
                } else if (request.target == format && mode == "no-data") {
                    // Not even a refusal is sent, so the requestor is left waiting.
                    answer = false;
                } else if (request.target == format && mode == "incr") {
                    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                    // Property events of the requestor's window must be selected before the
                    // property is written, or its deletion could be missed and the transfer would
                    // never start. The mask is kept per client, so the requestor's own selection
                    // is unaffected.
                    xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, &events);
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, request.property, incr,
                                        32, 1, &announced);
                    // No data goes out yet: the first chunk follows when the requestor deletes the
                    // announcement, and the 2 s already run for that.
                    transfer = Transfer{request.requestor, request.property, format, 0, true,
                                        std::chrono::steady_clock::now()};
                    notify.property = request.property;
                }
                if (answer)
                    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                                   reinterpret_cast<const char*>(&notify));
            } else if (kind == XCB_PROPERTY_NOTIFY) {
                const auto& change = *reinterpret_cast<xcb_property_notify_event_t*>(event);
                // Writing a chunk raises a property event too, with the state for a new value.
                // Only a deletion means that the requestor has taken the last piece; reacting to
                // both would overwrite chunks not yet read.
                if (transfer.active && change.window == transfer.requestor && change.atom == transfer.property
                    && change.state == XCB_PROPERTY_DELETE)
                    sendChunk();
            }
            std::free(event);
        }
    }
}
