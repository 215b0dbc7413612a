// Feeds notification signals from "another program" through the real receiving path of the
// D-Bus centre. Qt can only write arrays of element types it has a C++ type for, so the sending
// side is a plain libdbus connection, which can write any signature; it talks to an in-process
// QDBusServer on a unix socket in a temporary folder. Each input is decoded into one signal on
// the centre's path and interface, sent over the socket, received by Qt on the server side of
// the connection (libdbus checks it there as it does every message from a peer, then Qt
// demarshals it), and handed to the centre's unpacking.
//
// Most inputs carry the centre's own argument list (s, s, a{sv}) with arbitrary nested values in
// the map; some a near miss of it; some any other argument list. The check: a message of another
// argument list gives nothing; otherwise the name and the object come back as sent, and the user
// info holds exactly the keys whose (last) value was of a kind the centre carries, with that
// value. Texts are compared as Qt reads them (without a leading byte order mark).
#include "platform/foundation/DistributedNotificationDetail.h"

#include "tests/fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>
#include <QTimer>

#include <dbus/dbus.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "distributed notification fuzzer: %s\n", what.c_str());
    std::abort();
}

// The last signal the server side of the connection heard.
class Catcher : public QObject {
    Q_OBJECT
public:
    std::optional<QDBusMessage> heard;

public slots:
    void onSignal(const QDBusMessage& message) { heard = message; }
};

// The server, the libdbus sender connected to it and Qt's end of that connection, made once.
struct Peer {
    QTemporaryDir folder;
    QDBusServer* server = nullptr;
    std::optional<QDBusConnection> receiving;
    Catcher catcher;
    DBusConnection* sending = nullptr;
};

// Runs the event loop until done() or the time is up; sleeps while nothing happens (a ticking
// timer wakes it to look at the clock), so that waiting costs no CPU time.
template <class Done>
bool pumpUntil(Done done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    tick.start(20);
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

Peer& peer()
{
    static Peer* p = [] {
        auto* made = new Peer;
        if (!made->folder.isValid())
            fail("no temporary folder");
        made->server = new QDBusServer(
            QStringLiteral("unix:path=") + made->folder.filePath(QStringLiteral("peer")));
        if (!made->server->isConnected())
            fail("the server does not listen: " + made->server->lastError().message().toStdString());
        QObject::connect(made->server, &QDBusServer::newConnection,
                         [made](const QDBusConnection& connection) {
                             made->receiving = connection;
                             if (!made->receiving->connect(
                                     QString(),
                                     QString::fromLatin1(platform::distributedNotificationPath),
                                     QString::fromLatin1(platform::distributedNotificationInterface),
                                     QString::fromLatin1(platform::distributedNotificationSignal),
                                     &made->catcher, SLOT(onSignal(QDBusMessage))))
                                 fail("the signal hook was refused");
                         });
        DBusError error;
        dbus_error_init(&error);
        made->sending =
            dbus_connection_open_private(made->server->address().toUtf8().constData(), &error);
        if (!made->sending)
            fail(std::string("no connection to the server: ") + (error.message ? error.message : ""));
        dbus_connection_set_exit_on_disconnect(made->sending, FALSE);
        // The authentication runs while the first bytes go out.
        dbus_connection_flush(made->sending);
        if (!pumpUntil([made] { return made->receiving.has_value(); }, 10000))
            fail("the server never saw the connection");
        // The one peer is in: the socket's name is no longer needed, and nothing stays behind.
        made->folder.remove();
        return made;
    }();
    return *p;
}

// A text as Qt gives it back: Qt's UTF-8 reading drops one byte order mark at the start.
std::string asQtReadsIt(std::string s)
{
    if (s.rfind("\xEF\xBB\xBF", 0) == 0)
        s.erase(0, 3);
    return s;
}

// ---- the generator ------------------------------------------------------------------------

// One D-Bus type: a basic code, 'v', 'a' (one element type), 'e' (a dict entry array: key and
// value type) or 'r' (a struct of its fields).
struct Type {
    char code = 'i';
    std::vector<Type> kids;
};

constexpr char basicCodes[] = {'b', 'y', 'n', 'q', 'i', 'u', 'x', 't', 'd', 's', 'o', 'g'};
constexpr int maxDepth = 24; // containers and variants together; libdbus allows 64, arrays 32
constexpr std::size_t maxSignature = 200; // libdbus allows 255

void appendSignature(const Type& t, std::string& out)
{
    switch (t.code) {
    case 'a':
        out += 'a';
        appendSignature(t.kids[0], out);
        break;
    case 'e':
        out += "a{";
        appendSignature(t.kids[0], out);
        appendSignature(t.kids[1], out);
        out += '}';
        break;
    case 'r':
        out += '(';
        for (const auto& k : t.kids)
            appendSignature(k, out);
        out += ')';
        break;
    default:
        out += t.code;
    }
}

std::string signatureOf(const Type& t)
{
    std::string s;
    appendSignature(t, s);
    return s;
}

std::string signatureOf(const std::vector<Type>& list)
{
    std::string s;
    for (const auto& t : list)
        appendSignature(t, s);
    return s;
}

class Generator {
public:
    explicit Generator(fuzzsupport::Bytes& in) : in_(in) {}

    fuzzsupport::Bytes& in() { return in_; }

    std::uint64_t bits(int bytes)
    {
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | in_.byte();
        return v;
    }

    // Mostly small, sometimes large, never past `most`.
    std::size_t count(std::size_t most)
    {
        const auto b = in_.byte();
        std::size_t n;
        if (b < 200)
            n = b % 6;
        else if (b < 245)
            n = bits(1);
        else
            n = bits(2);
        n = std::min(n, most);
        return std::min(n, budget_);
    }

    Type type(int depth, std::size_t& nodes)
    {
        ++nodes;
        const auto b = in_.byte();
        const bool leaf = depth >= maxDepth - 1 || nodes > 40;
        const int pick = leaf ? b % 13 : b % 22;
        if (pick < 12)
            return Type{basicCodes[pick], {}};
        switch (pick) {
        case 12:
        case 13:
        case 14:
            return Type{'v', {}};
        case 15:
        case 16:
            return Type{'a', {type(depth + 1, nodes)}};
        case 17:
            return Type{'a', {Type{'y', {}}}};
        case 18:
        case 19: {
            Type key{basicCodes[in_.byte() % 12], {}};
            return Type{'e', {key, type(depth + 2, nodes)}};
        }
        default: {
            Type s{'r', {}};
            const int fields = 1 + in_.byte() % 4;
            for (int i = 0; i < fields; ++i)
                s.kids.push_back(type(depth + 1, nodes));
            return s;
        }
        }
    }

    Type type(int depth)
    {
        std::size_t nodes = 0;
        Type t = type(depth, nodes);
        if (signatureOf(t).size() > maxSignature)
            t = Type{'s', {}};
        return t;
    }

    // Valid UTF-8 without NUL characters, as D-Bus requires.
    std::string text()
    {
        const auto b = in_.byte();
        std::size_t length = b < 230 ? b % 24 : (b < 250 ? bits(1) : bits(2) % 4096);
        std::string s;
        for (std::size_t i = 0; i < length && in_.left() > 0; ++i) {
            const auto c = in_.byte();
            if (c < 0xE0) {
                s += static_cast<char>(c < 0x80 ? std::max<int>(c, 1) : 0x20 + c % 0x5F);
                continue;
            }
            std::uint32_t cp = static_cast<std::uint32_t>(bits(3)) % 0x110000;
            if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
                cp = 0xFFFD;
            appendUtf8(s, cp);
        }
        if (!dbus_validate_utf8(s.c_str(), nullptr))
            fail("the generator made invalid UTF-8");
        return s;
    }

    std::string objectPath()
    {
        std::string p;
        const int elements = in_.byte() % 5;
        for (int i = 0; i < elements; ++i) {
            p += '/';
            const int length = 1 + in_.byte() % 8;
            for (int j = 0; j < length; ++j) {
                static constexpr char chars[] =
                    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
                p += chars[in_.byte() % (sizeof chars - 1)];
            }
        }
        return p.empty() ? std::string("/") : p;
    }

    std::string signatureValue(int depth)
    {
        std::vector<Type> list;
        const int n = in_.byte() % 4;
        for (int i = 0; i < n; ++i)
            list.push_back(type(depth));
        std::string s = signatureOf(list);
        return s.size() <= 255 ? s : std::string();
    }

    // Writes one value of basic type `code`; gives what the centre carries it as, if anything.
    std::optional<platform::DistributedValue> basic(DBusMessageIter* it, char code)
    {
        use(1);
        std::optional<platform::DistributedValue> carried;
        auto put = [&](int dbusType, const void* value) {
            if (!dbus_message_iter_append_basic(it, dbusType, value))
                fail("out of memory");
        };
        switch (code) {
        case 'b': {
            const dbus_bool_t v = in_.byte() & 1;
            put(DBUS_TYPE_BOOLEAN, &v);
            carried = platform::DistributedValue(v != 0);
            break;
        }
        case 'y': {
            const std::uint8_t v = static_cast<std::uint8_t>(bits(1));
            put(DBUS_TYPE_BYTE, &v);
            carried = platform::DistributedValue(std::int64_t(v));
            break;
        }
        case 'n': {
            const auto v = static_cast<std::int16_t>(bits(2));
            put(DBUS_TYPE_INT16, &v);
            carried = platform::DistributedValue(std::int64_t(v));
            break;
        }
        case 'q': {
            const auto v = static_cast<std::uint16_t>(bits(2));
            put(DBUS_TYPE_UINT16, &v);
            carried = platform::DistributedValue(std::int64_t(v));
            break;
        }
        case 'i': {
            const auto v = static_cast<std::int32_t>(bits(4));
            put(DBUS_TYPE_INT32, &v);
            carried = platform::DistributedValue(std::int64_t(v));
            break;
        }
        case 'u': {
            const auto v = static_cast<std::uint32_t>(bits(4));
            put(DBUS_TYPE_UINT32, &v);
            carried = platform::DistributedValue(std::int64_t(v));
            break;
        }
        case 'x': {
            const auto v = static_cast<std::int64_t>(bits(8));
            put(DBUS_TYPE_INT64, &v);
            carried = platform::DistributedValue(v);
            break;
        }
        case 't': {
            const std::uint64_t v = bits(8);
            put(DBUS_TYPE_UINT64, &v);
            if (v <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                carried = platform::DistributedValue(std::int64_t(v));
            break;
        }
        case 'd': {
            const std::uint64_t raw = bits(8);
            double v;
            std::memcpy(&v, &raw, sizeof v);
            put(DBUS_TYPE_DOUBLE, &v);
            carried = platform::DistributedValue(v);
            break;
        }
        case 's': {
            const std::string v = text();
            const char* p = v.c_str();
            put(DBUS_TYPE_STRING, &p);
            carried = platform::DistributedValue(asQtReadsIt(v));
            break;
        }
        case 'o': {
            const std::string v = objectPath();
            const char* p = v.c_str();
            put(DBUS_TYPE_OBJECT_PATH, &p);
            break;
        }
        case 'g': {
            const std::string v = signatureValue(0);
            const char* p = v.c_str();
            put(DBUS_TYPE_SIGNATURE, &p);
            break;
        }
        default:
            fail(std::string("no basic type ") + code);
        }
        return carried;
    }

    // Writes one value of type `t` at nesting depth `depth`; gives what the centre carries it
    // as when it is a variant's content (basic values only).
    std::optional<platform::DistributedValue> value(DBusMessageIter* it, const Type& t, int depth)
    {
        switch (t.code) {
        case 'v': {
            use(1);
            const Type inner = depth + 1 >= maxDepth ? Type{'s', {}} : type(depth + 1);
            DBusMessageIter sub;
            open(it, DBUS_TYPE_VARIANT, signatureOf(inner).c_str(), &sub);
            value(&sub, inner, depth + 1);
            close(it, &sub);
            return std::nullopt;
        }
        case 'a': {
            const Type& element = t.kids[0];
            const std::string elementSignature = signatureOf(element);
            DBusMessageIter sub;
            open(it, DBUS_TYPE_ARRAY, elementSignature.c_str(), &sub);
            if (element.code == 'y') {
                std::vector<std::uint8_t> bytes(count(65536));
                for (auto& b : bytes)
                    b = in_.byte();
                use(bytes.size() / 64);
                const std::uint8_t* p = bytes.data();
                if (!dbus_message_iter_append_fixed_array(&sub, DBUS_TYPE_BYTE, &p,
                                                          static_cast<int>(bytes.size())))
                    fail("out of memory");
            } else {
                const auto n = count(4096);
                for (std::size_t i = 0; i < n; ++i)
                    value(&sub, element, depth + 1);
            }
            close(it, &sub);
            return std::nullopt;
        }
        case 'e': {
            DBusMessageIter sub;
            open(it, DBUS_TYPE_ARRAY, ("{" + signatureOf(t.kids[0]) + signatureOf(t.kids[1]) + "}").c_str(),
                 &sub);
            const auto n = count(4096);
            for (std::size_t i = 0; i < n; ++i) {
                DBusMessageIter entry;
                open(&sub, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
                basic(&entry, t.kids[0].code);
                value(&entry, t.kids[1], depth + 2);
                close(&sub, &entry);
            }
            close(it, &sub);
            return std::nullopt;
        }
        case 'r': {
            DBusMessageIter sub;
            open(it, DBUS_TYPE_STRUCT, nullptr, &sub);
            for (const auto& field : t.kids)
                value(&sub, field, depth + 1);
            close(it, &sub);
            return std::nullopt;
        }
        default:
            return basic(it, t.code);
        }
    }

    // The centre's user info: a{sv}, keys often repeated, values of any type. Gives the user
    // info the centre should read from it.
    platform::DistributedUserInfo userInfo(DBusMessageIter* it)
    {
        std::map<std::string, std::optional<platform::DistributedValue>> last;
        DBusMessageIter array;
        open(it, DBUS_TYPE_ARRAY, "{sv}", &array);
        const auto n = count(2048);
        for (std::size_t i = 0; i < n; ++i) {
            DBusMessageIter entry;
            open(&array, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            const auto k = in_.byte();
            const std::string key = k < 128 ? "key" + std::to_string(k % 8) : text();
            const char* p = key.c_str();
            if (!dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &p))
                fail("out of memory");
            // Mostly a value of a kind the centre carries, else anything.
            const auto v = in_.byte();
            const Type inner = v < 160 ? Type{basicCodes[v % 12], {}} : type(2);
            DBusMessageIter variant;
            open(&entry, DBUS_TYPE_VARIANT, signatureOf(inner).c_str(), &variant);
            last[asQtReadsIt(key)] = value(&variant, inner, 3);
            close(&entry, &variant);
            close(&array, &entry);
        }
        close(it, &array);
        platform::DistributedUserInfo expected;
        for (auto& [key, value] : last) {
            if (value)
                expected.emplace(key, std::move(*value));
        }
        return expected;
    }

private:
    static void appendUtf8(std::string& s, std::uint32_t cp)
    {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    static void open(DBusMessageIter* it, int type, const char* signature, DBusMessageIter* sub)
    {
        if (!dbus_message_iter_open_container(it, type, signature, sub))
            fail("out of memory");
    }
    static void close(DBusMessageIter* it, DBusMessageIter* sub)
    {
        if (!dbus_message_iter_close_container(it, sub))
            fail("out of memory");
    }

    // Every value written costs one unit of a fixed budget, which keeps a message small.
    void use(std::size_t units) { budget_ -= std::min(budget_, units); }

    fuzzsupport::Bytes& in_;
    std::size_t budget_ = 20000;
};

// The argument list of a message that is not the centre's: the centre's with a change or two,
// or any list.
std::vector<Type> otherArguments(Generator& g)
{
    std::vector<Type> list;
    if (g.in().byte() < 128) {
        list = {Type{'s', {}}, Type{'s', {}}, Type{'e', {Type{'s', {}}, Type{'v', {}}}}};
        const int changes = 1 + g.in().byte() % 2;
        for (int i = 0; i < changes; ++i) {
            const auto at = g.in().byte();
            switch (g.in().byte() % 4) {
            case 0:
                if (!list.empty())
                    list.erase(list.begin() + at % list.size());
                break;
            case 1:
                list.insert(list.begin() + at % (list.size() + 1), g.type(0));
                break;
            case 2:
                if (!list.empty())
                    list[at % list.size()] = g.type(0);
                break;
            default:
                // The map's key or value of another type.
                for (auto& t : list) {
                    if (t.code == 'e') {
                        t.kids[at & 1] = (at & 1) ? g.type(2) : Type{basicCodes[at % 12], {}};
                        break;
                    }
                }
            }
        }
    } else {
        const int n = g.in().byte() % 5;
        for (int i = 0; i < n; ++i)
            list.push_back(g.type(0));
    }
    // A message's signature has at most 255 characters.
    while (signatureOf(list).size() > 255)
        list.pop_back();
    return list;
}

bool sameValue(const platform::DistributedValue& a, const platform::DistributedValue& b)
{
    if (a.index() != b.index())
        return false;
    if (const auto* x = std::get_if<double>(&a)) {
        const double y = std::get<double>(b);
        return (std::isnan(*x) && std::isnan(y)) || std::memcmp(x, &y, sizeof y) == 0;
    }
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::installQuietServices();
    static QCoreApplication app(*argc, *argv);
    dbus_threads_init_default();
    peer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Peer& p = peer();
    fuzzsupport::Bytes in(data, size);
    Generator g(in);

    DBusMessage* message = dbus_message_new_signal(platform::distributedNotificationPath,
                                                   platform::distributedNotificationInterface,
                                                   platform::distributedNotificationSignal);
    if (!message)
        fail("out of memory");
    DBusMessageIter it;
    dbus_message_iter_init_append(message, &it);

    const bool ours = in.byte() < 190;
    std::vector<Type> arguments;
    if (!ours)
        arguments = otherArguments(g);
    std::optional<platform::DistributedNotification> expected;
    // A changed list that came out as the centre's own is written as the centre's.
    if (ours || signatureOf(arguments) == "ssa{sv}") {
        platform::DistributedNotification n;
        for (std::string* field : {&n.name, &n.object}) {
            *field = g.text();
            const char* text = field->c_str();
            if (!dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &text))
                fail("out of memory");
            *field = asQtReadsIt(*field);
        }
        n.userInfo = g.userInfo(&it);
        expected = std::move(n);
    } else {
        for (const auto& t : arguments)
            g.value(&it, t, 0);
    }

    p.catcher.heard.reset();
    if (!dbus_connection_send(p.sending, message, nullptr))
        fail("out of memory");
    dbus_connection_flush(p.sending);
    dbus_message_unref(message);
    if (!dbus_connection_get_is_connected(p.sending))
        fail("the receiving side dropped the connection");
    if (!pumpUntil([&] { return p.catcher.heard.has_value(); }, 10000))
        fail("the signal did not arrive within 10 s");

    const auto got = platform::detail::parseDistributedNotification(*p.catcher.heard);
    if (!expected) {
        if (got)
            fail("a message with the arguments " + p.catcher.heard->signature().toStdString() +
                 " was read as a notification");
        return 0;
    }
    if (!got)
        fail("the centre's own signal was not read");
    if (got->name != expected->name || got->object != expected->object)
        fail("the name or the object changed on the way");
    for (const auto& [key, value] : got->userInfo) {
        const auto e = expected->userInfo.find(key);
        if (e == expected->userInfo.end())
            fail("user info holds the key '" + key + "', which was not sent with a carried kind");
        if (!sameValue(value, e->second))
            fail("user info '" + key + "' holds another value than was sent");
    }
    if (got->userInfo.size() != expected->userInfo.size())
        fail("user info lost a key that was sent with a carried kind");
    return 0;
}

#include "DistributedNotificationFuzzer.moc"
