/*
 * Fetches the contents of the X11 CLIPBOARD selection without blocking on its owner. A fetch asks
 * the owner to convert the selection into a property on a window that is never shown, and the
 * events that follow drive the reading: a selection notice starts it, and property notices bring
 * the chunks of an incremental transfer. The state of the one current transfer lives in members,
 * and finish() is where its callback is called, with bytes, without them, or with the past-bound
 * mark. Data can be fetched only for targets recorded by an earlier fetch of the types, so the
 * types come first.
 */
#include "platform/desktop/X11ClipboardFetcher.h"

#include "platform/desktop/XcbAtom.h"
#include "platform/foundation/Log.h"

#include <QSocketNotifier>
#include <QStringDecoder>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace platform {

namespace {

// The list of targets is a few hundred atoms at most.
constexpr std::size_t maximumTargetsBytes = 256 * 1024;

// Replies from xcb are allocated with malloc and belong to the caller, so they are released with
// free, not delete.
template <typename T>
struct FreeReply {
    void operator()(T* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeReply<T>>;

// Owns its connection until the destructor disconnects it. There is room for one transfer at a
// time, so the next fetch should start after the previous answer, which may be from inside that
// answer.
class X11ClipboardFetcher final : public PasteboardFetcher {
public:
    X11ClipboardFetcher(xcb_connection_t* connection, xcb_window_t root)
        : connection_(connection), root_(root),
          notifier_(xcb_get_file_descriptor(connection), QSocketNotifier::Read)
    {
        clipboard_ = atom("CLIPBOARD");
        targets_ = atom("TARGETS");
        incr_ = atom("INCR");
        property_ = atom("ZQ_CLIPBOARD_TRANSFER");
        createWindow();
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { takeEvents(); });
    }

    ~X11ClipboardFetcher() override
    {
        // The notifier is stopped before the disconnect closes the descriptor it watches.
        notifier_.setEnabled(false);
        xcb_disconnect(connection_); // the server drops the window, and the owner's writes to it fail
    }

    void fetchTypes(TypesAnswer answer) override
    {
        // A list past the bound also comes without bytes, so the caller sees the same nullopt as
        // for a failed transfer.
        transfer(targets_, maximumTargetsBytes, [this, answer](std::optional<QByteArray> bytes, bool) {
            if (!bytes) {
                answer(std::nullopt);
                return;
            }
            answer(formatsOfTargets(*bytes));
        });
    }

    void fetchData(const std::string& format, std::size_t maximumBytes, DataAnswer answer) override
    {
        // The target comes from the last list of types. When none suits, the answer is given at
        // once, inside this call, and not later from the event loop.
        const xcb_atom_t target = targetForFormat(format);
        if (target == XCB_ATOM_NONE) {
            answer(std::nullopt, false);
            return;
        }
        const bool mozUrl = format == "text/uri-list" && target == atomOffered("text/x-moz-url");
        // Text comes without a closing NUL, and in UTF-8: STRING and TEXT are Latin-1.
        const bool text = format == "text/plain";
        // The target is not XCB_ATOM_NONE here, so a name the owner does not offer cannot match
        // it.
        const bool latin1 = text && (target == atomOffered("STRING") || target == atomOffered("TEXT"));
        transfer(target, maximumBytes, [answer, mozUrl, text, latin1](std::optional<QByteArray> bytes, bool pastBound) {
            if (bytes && text && bytes->endsWith('\0'))
                bytes->chop(1);
            if (bytes && mozUrl)
                bytes = uriListOfMozUrl(*bytes);
            else if (bytes && latin1)
                bytes = QString::fromLatin1(*bytes).toUtf8();
            answer(std::move(bytes), pastBound);
        });
    }

private:
    using Done = std::function<void(std::optional<QByteArray>, bool pastBound)>;

    xcb_atom_t atom(const std::string& name)
    {
        if (const auto known = atoms_.find(name); known != atoms_.end())
            return known->second;
        const xcb_atom_t value = internXcbAtom(connection_, name);
        atoms_.emplace(name, value);
        return value;
    }

    // The atom of the target name when the owner offers it; none otherwise.
    xcb_atom_t atomOffered(const std::string& name)
    {
        const auto found = std::find(offeredNames_.begin(), offeredNames_.end(), name);
        return found == offeredNames_.end() ? xcb_atom_t(XCB_ATOM_NONE) : offered_[std::size_t(found - offeredNames_.begin())];
    }

    xcb_atom_t targetForFormat(const std::string& format)
    {
        // The order is one of preference: an owner that offers both STRING and UTF8_STRING is
        // asked for UTF8_STRING. XCB_ATOM_NONE is zero, so the test in the loop passes over names
        // not offered.
        if (format == "text/plain") {
            for (const char* name : {"UTF8_STRING", "COMPOUND_TEXT", "TEXT", "STRING", "text/plain"})
                if (const xcb_atom_t a = atomOffered(name))
                    return a;
            return XCB_ATOM_NONE;
        }
        if (format == "text/uri-list") {
            if (const xcb_atom_t a = atomOffered("text/uri-list"))
                return a;
            return atomOffered("text/x-moz-url");
        }
        return atomOffered(format);
    }

    // Turns the TARGETS value, an array of 32-bit atoms, into format names, and records the atoms
    // for later data fetches. From TARGETS, UTF8_STRING, STRING and text/html come text/plain and
    // text/html: the first is skipped, and STRING adds no second text/plain.
    std::vector<std::string> formatsOfTargets(const QByteArray& bytes)
    {
        offered_.clear();
        offeredNames_.clear();
        // The division drops an incomplete atom at the end: 10 bytes give 2 atoms.
        const std::size_t count = std::size_t(bytes.size()) / sizeof(xcb_atom_t);
        std::vector<xcb_get_atom_name_cookie_t> cookies;
        for (std::size_t i = 0; i < count; ++i) {
            xcb_atom_t a;
            std::memcpy(&a, bytes.constData() + i * sizeof a, sizeof a);
            offered_.push_back(a);
            // All names are requested before the first reply is awaited, so the list does not cost
            // a round trip for each atom.
            cookies.push_back(xcb_get_atom_name(connection_, a));
        }
        for (const xcb_get_atom_name_cookie_t& cookie : cookies) {
            const Reply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(connection_, cookie, nullptr));
            // An atom whose name cannot be read gets an empty one, which keeps both vectors in
            // step; the loop below skips it.
            offeredNames_.push_back(reply ? std::string(xcb_get_atom_name_name(reply.get()),
                                                        std::size_t(xcb_get_atom_name_name_length(reply.get())))
                                          : std::string());
        }
        // Settled before the loop, because the URI list may follow text/x-moz-url in the owner's
        // order. When it is offered, text/x-moz-url stays in the result under its own name.
        const bool ownUriList = atomOffered("text/uri-list") != XCB_ATOM_NONE;
        std::vector<std::string> formats;
        for (const std::string& name : offeredNames_) {
            std::string format = name;
            if (name == "UTF8_STRING" || name == "STRING" || name == "TEXT" || name == "COMPOUND_TEXT")
                format = "text/plain";
            else if (name == "text/x-moz-url" && !ownUriList)
                format = "text/uri-list";
            else if (name.empty() || name == "TARGETS" || name == "MULTIPLE" || name == "TIMESTAMP"
                     || name == "SAVE_TARGETS" || name == "PIXMAP" || name == "BITMAP")
                continue;
            if (std::find(formats.begin(), formats.end(), format) == formats.end())
                formats.push_back(format);
        }
        return formats;
    }

    // "text/x-moz-url": a link, a line break and its title, in UTF-16 or UTF-8; as a URI list.
    static QByteArray uriListOfMozUrl(const QByteArray& bytes)
    {
        QString text;
        // A NUL in an even number of bytes is taken as the sign of UTF-16, where an ASCII
        // character has a zero high byte: "a" is 61 00.
        if (bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes.contains('\0'))
            text = QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless)(bytes);
        else
            text = QString::fromUtf8(bytes);
        // Trimming also takes off a carriage return before the line break. Without a link the
        // result is empty bytes, not a failure.
        const QString link = text.section(QLatin1Char('\n'), 0, 0).remove(QChar(0)).trimmed();
        return link.isEmpty() ? QByteArray() : link.toUtf8() + "\r\n";
    }

    // The window only gives the owner a place to put its answer. Property changes must be selected
    // on it, or the chunks of an incremental transfer would go unnoticed.
    void createWindow()
    {
        window_ = xcb_generate_id(connection_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_flush(connection_);
    }

    // A transfer given up midway may still be written by its owner: the next one goes to a new
    // window, and the owner's writes to the old one fail.
    void renewWindow()
    {
        xcb_destroy_window(connection_, window_);
        createWindow();
    }

    // Resets the transfer state and sends the request. On a broken connection the call queued at
    // the end still finds the error and finishes the transfer without bytes, so the caller gets an
    // answer there too.
    void transfer(xcb_atom_t target, std::size_t maximumBytes, Done done)
    {
        done_ = std::move(done);
        bound_ = maximumBytes;
        received_.clear();
        incremental_ = false;
        target_ = target;
        // A value left by an earlier transfer must not be taken for the new answer.
        xcb_delete_property(connection_, window_, property_);
        xcb_convert_selection(connection_, window_, clipboard_, target, property_, XCB_CURRENT_TIME);
        xcb_flush(connection_);
        // Replies waited for above may have queued events without the socket showing them.
        QMetaObject::invokeMethod(&notifier_, [this] { takeEvents(); }, Qt::QueuedConnection);
    }

    void finish(std::optional<QByteArray> bytes, bool pastBound)
    {
        if (!done_)
            return;
        // The callback is moved out and the state cleared before the call, because the callback
        // may start the next transfer, which fills the same members.
        Done done = std::move(done_);
        done_ = nullptr;
        received_.clear();
        done(std::move(bytes), pastBound);
    }

    void dropPastBound()
    {
        // Deleting the property of an incremental transfer would ask for its next chunk.
        if (incremental_)
            renewWindow();
        else
            xcb_delete_property(connection_, window_, property_);
        incremental_ = false;
        xcb_flush(connection_);
        finish(std::nullopt, true);
    }

    void takeEvents()
    {
        if (xcb_connection_has_error(connection_)) {
            // An xcb connection does not recover from an error, and its closed socket would keep
            // the notifier firing.
            notifier_.setEnabled(false);
            finish(std::nullopt, false);
            return;
        }
        // One chunk of a transfer at a time: an owner that answers at once would otherwise keep
        // the loop here for the whole transfer.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const bool readAChunk = handle(*event);
            std::free(event);
            if (readAChunk) {
                // Events already queued inside xcb do not make the socket readable again, so a
                // posted call picks up the rest.
                QMetaObject::invokeMethod(&notifier_, [this] { takeEvents(); }, Qt::QueuedConnection);
                return;
            }
        }
    }

    // Whether it read a chunk of a transfer.
    bool handle(const xcb_generic_event_t& event)
    {
        // The top bit marks an event sent by another client, as the owner's selection notice is,
        // and is masked off to compare the type.
        switch (event.response_type & ~0x80) {
        case XCB_SELECTION_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            if (!done_ || incremental_ || notify.requestor != window_)
                return false;
            // No property means that the conversion was refused or that the selection has no
            // owner.
            if (notify.property == XCB_ATOM_NONE)
                finish(std::nullopt, false);
            else
                startReading();
            return true;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            // The owner's writing of the INCR announcement is a new value too, but it precedes the
            // selection notice, when incremental_ is still false, and so is passed over. The state
            // test leaves out deletions, including those made here.
            if (!done_ || !incremental_ || change.window != window_ || change.atom != property_
                || change.state != XCB_PROPERTY_NEW_VALUE)
                return false;
            readChunk();
            return true;
        }
        default:
            return false;
        }
    }

    // The answer is in the property: its whole value when it fits the bound, else nothing of it;
    // or the start of an incremental transfer, whose announced size is checked first.
    void startReading()
    {
        // A read of length zero brings no data, only the type and, in bytes_after, the full size.
        const Reply<xcb_get_property_reply_t> head(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
            nullptr));
        if (!head) {
            finish(std::nullopt, false);
            return;
        }
        if (head->type == incr_) {
            const Reply<xcb_get_property_reply_t> size(xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, window_, property_, incr_, 0, 1), nullptr));
            // The announced size is a lower bound. If it cannot be read it counts as 0, and the
            // check in readChunk() alone keeps the bound.
            std::uint32_t announced = 0;
            if (size && xcb_get_property_value_length(size.get()) >= 4)
                std::memcpy(&announced, xcb_get_property_value(size.get()), 4);
            // Set before the check, so that dropPastBound() renews the window instead of deleting
            // the property.
            incremental_ = true;
            if (announced > bound_) {
                dropPastBound();
                return;
            }
            // Address space only: the pages are taken as the chunks fill them, and the bytes
            // are never copied to a larger buffer on the way.
            received_.reserve(qsizetype(std::min<std::size_t>(bound_, 0x7fffffff)));
            // Deleting the property asks the owner for the first chunk.
            xcb_delete_property(connection_, window_, property_);
            xcb_flush(connection_);
            return;
        }
        if (head->bytes_after > bound_) {
            dropPastBound();
            return;
        }
        // The length is in units of 4 bytes, rounded up: 10 bytes need (10 + 3) / 4 = 3. The
        // delete argument removes the property once it is read to its end.
        const Reply<xcb_get_property_reply_t> whole(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             (head->bytes_after + 3) / 4),
            nullptr));
        xcb_flush(connection_);
        if (!whole) {
            finish(std::nullopt, false);
            return;
        }
        finish(QByteArray(static_cast<const char*>(xcb_get_property_value(whole.get())),
                          xcb_get_property_value_length(whole.get())),
               false);
    }

    // One chunk of an incremental transfer, read (and deleted, which asks for the next) only
    // as far as the bound allows; an empty chunk ends it.
    void readChunk()
    {
        // received_ never grows past bound_, so this does not wrap. The request then reaches
        // beyond the room: with 10 bytes left it asks for 10 / 4 + 1 = 3 units, or 12 bytes, and a
        // chunk of 11 shows up as too long.
        const std::size_t room = bound_ - std::size_t(received_.size());
        const Reply<xcb_get_property_reply_t> chunk(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             std::uint32_t(std::min<std::size_t>(room / 4 + 1, 0x3fffffff))),
            nullptr));
        if (!chunk) {
            finish(std::nullopt, false);
            return;
        }
        const int length = xcb_get_property_value_length(chunk.get());
        if (chunk->bytes_after > 0 || std::size_t(length) > room) {
            dropPastBound();
            return;
        }
        xcb_delete_property(connection_, window_, property_);
        xcb_flush(connection_);
        if (length == 0) {
            incremental_ = false;
            // The reservation covered the bound, so the spare part is given back before the bytes
            // go to the caller.
            received_.squeeze();
            finish(std::move(received_), false);
            return;
        }
        received_.append(static_cast<const char*>(xcb_get_property_value(chunk.get())), length);
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_window_t window_ = 0;
    QSocketNotifier notifier_;
    std::map<std::string, xcb_atom_t> atoms_;
    xcb_atom_t clipboard_ = XCB_ATOM_NONE, targets_ = XCB_ATOM_NONE, incr_ = XCB_ATOM_NONE,
               property_ = XCB_ATOM_NONE;
    // Parallel to offeredNames_: the same index holds an atom and its name. Both are replaced
    // together by formatsOfTargets().
    std::vector<xcb_atom_t> offered_;
    std::vector<std::string> offeredNames_;

    // Set while a transfer awaits its answer. When it is empty, late events are ignored.
    Done done_;
    xcb_atom_t target_ = XCB_ATOM_NONE;
    std::size_t bound_ = 0;
    // Decides which event handle() accepts: the selection notice while false, new property values
    // once true.
    bool incremental_ = false;
    QByteArray received_;
};

} // namespace

std::unique_ptr<PasteboardFetcher> connectX11ClipboardFetcher()
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    // xcb_connect reports failure by an error state on the connection, which still has to be
    // released with xcb_disconnect.
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // If the server has fewer screens than the number asks for, rem reaches 0 and the connection
    // is given up below.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_unique<X11ClipboardFetcher>(connection, screens.data->root);
}

} // namespace platform
