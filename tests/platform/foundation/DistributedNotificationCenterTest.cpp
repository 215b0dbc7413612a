/*
 * Exercises notifications between programs at three levels: the local centre, the centre on the
 * session bus, and the unpacking of received D-Bus signals. The local tests queue deliveries on a
 * test main thread and drain it by hand. The bus tests post or send real signals and spin the Qt
 * event loop until an observer has heard them or five seconds have passed. The unpacking tests
 * need no bus: they send signals over a private socket and hand what arrives to the parser.
 */
#include "platform/foundation/DistributedNotificationCenter.h"
#include "platform/foundation/DistributedNotificationDetail.h"

#include "platform/foundation/Services.h"
#include "platform/testing/QueuedMainThread.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusServer>
#include <QDBusSignature>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

using platform::DistributedNotification;
using platform::DistributedNotificationCenter;
using platform::DistributedUserInfo;
using platform::LocalDistributedNotificationCenter;

namespace {

// The members depend on their order: the queued main thread is installed as the service before the
// centre is built, and since destruction runs backwards it is still in place when the centre goes.
struct DistributedNotificationCenterLocal : ::testing::Test {
    platform::testing::QueuedMainThread main;
    platform::Services::Override<platform::MainThread> useMain{main};
    LocalDistributedNotificationCenter center;
};

TEST_F(DistributedNotificationCenterLocal, DeliversLaterOnTheMainThreadByNameAndObject)
{
    std::vector<std::string> heard;
    // With std::nullopt as the object this observer hears the name from whatever object posts it.
    auto left = center.addObserver("QuillrayVQ3RegionLeft", std::nullopt,
                                   [&](const DistributedNotification& n) {
                                       EXPECT_TRUE(main.isMainThread());
                                       heard.push_back("left:" + n.object);
                                   });
    // The empty name is the opposite filter: every name passes, but the object has to be "A".
    auto fromA = center.addObserver("", std::string("A"), [&](const DistributedNotification& n) {
        heard.push_back("A:" + n.name);
    });
    center.post("QuillrayVQ3RegionLeft");
    center.post("QuillrayVQ3RegionRight", "A");
    // Reaches neither observer, since the name is not the first one's and the object is not the
    // second one's.
    center.post("QuillrayVQ3RegionRight", "B");
    // Posting only queues, even from the main thread; the observers run inside runPending.
    EXPECT_TRUE(heard.empty());
    main.runPending();
    EXPECT_EQ(heard, (std::vector<std::string>{"left:", "A:QuillrayVQ3RegionRight"}));
    EXPECT_FALSE(center.isDistributed());
}

TEST_F(DistributedNotificationCenterLocal, CarriesUserInfoAndDropsRemovedObservers)
{
    std::optional<DistributedNotification> seen;
    auto token = center.addObserver("N", std::nullopt,
                                    [&](const DistributedNotification& n) { seen = n; });
    center.post("N", "", {{"flag", true}, {"count", std::int64_t(3)}, {"text", std::string("x")}});
    main.runPending();
    ASSERT_TRUE(seen);
    EXPECT_EQ(std::get<bool>(seen->userInfo.at("flag")), true);
    EXPECT_EQ(std::get<std::int64_t>(seen->userInfo.at("count")), 3);
    EXPECT_EQ(std::get<std::string>(seen->userInfo.at("text")), "x");

    // Cleared so that a value left from the first delivery cannot be taken for a second one.
    seen.reset();
    center.post("N");
    // Whether an observer is still registered counts at delivery, not at posting, so removal wins
    // over a notification already in the queue.
    token.reset(); // removed before the delivery ran
    main.runPending();
    EXPECT_FALSE(seen);
}

TEST_F(DistributedNotificationCenterLocal, ADeliveryQueuedForADestroyedCentreDoesNothing)
{
    {
        // The token goes first and the centre second at the end of this block, while the posted
        // delivery is still in the main thread's queue.
        LocalDistributedNotificationCenter shortLived;
        auto token = shortLived.addObserver("N", std::nullopt,
                                            [](const DistributedNotification&) { FAIL(); });
        shortLived.post("N");
    }
    // The queued call outlives the centre and is still run and counted, so it must cope with the
    // centre being gone; the observer would fail the test if it were reached.
    EXPECT_EQ(main.runPending(), 1u);
}

TEST(DistributedNotificationCenterDefault, IsLocalWithoutASessionBus)
{
    // A session bus can be found through its address variable or through a socket named "bus" in
    // the runtime folder. Either one would let the default centre be a distributed one, so both
    // have to be absent for the check to mean something.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") ||
        (runtime && QFileInfo::exists(QDir(runtime).filePath("bus"))))
        GTEST_SKIP() << "a session bus is reachable";
    auto center = DistributedNotificationCenter::makeDefault();
    ASSERT_TRUE(center);
    EXPECT_FALSE(center->isDistributed());
}

// On the session bus: run under dbus-run-session (the tests.cmake of this folder does).
struct DistributedNotificationCenterBus : ::testing::Test {
    void SetUp() override
    {
        // Skipping in SetUp also keeps the test body from running, so the bodies may use center
        // without a null check.
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "DBUS_SESSION_BUS_ADDRESS is unset: run under dbus-run-session";
        center = platform::makeDBusDistributedNotificationCenter();
        ASSERT_TRUE(center) << "session bus not reachable";
    }

    // Runs the event loop in slices of at most 10 ms until the predicate holds or 5000 ms have
    // passed. Deliveries arrive through that loop, so a plain sleep on this thread would hold them
    // back. The predicate is asked once more at the end, so a timeout gives false unless the
    // condition came true in the last slice.
    template <class Pred>
    static bool pumpUntil(Pred done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

    std::unique_ptr<DistributedNotificationCenter> center;
};

TEST_F(DistributedNotificationCenterBus, TheSenderHearsItsOwnNotificationOnTheMainThread)
{
    EXPECT_TRUE(center->isDistributed());
    std::vector<DistributedNotification> heard;
    bool onMain = false;
    auto token = center->addObserver("QuillrayVQ3RegionRight", std::nullopt,
                                     [&](const DistributedNotification& n) {
                                         // Compared inside the callback, because the thread that
                                         // delivers can only be seen from there.
                                         onMain = QThread::currentThread() ==
                                                  QCoreApplication::instance()->thread();
                                         heard.push_back(n);
                                     });
    // One value of each kind the centre carries: bool, 64-bit integer, double and string. The text
    // holds UTF-8 bytes beyond ASCII, so a conversion through another encoding would show up in
    // the comparison.
    center->post("QuillrayVQ3RegionRight", "",
                 {{"flag", false}, {"count", std::int64_t(-7)}, {"ratio", 0.25},
                  {"text", std::string("gr\xC3\xBC\xC3\x9F")}});
    EXPECT_TRUE(heard.empty()); // never delivered inside post
    ASSERT_TRUE(pumpUntil([&] { return !heard.empty(); }));
    EXPECT_TRUE(onMain);
    // The reference stays valid because no events are processed after this point, so the vector
    // cannot grow and move its elements.
    const auto& n = heard.front();
    EXPECT_EQ(n.name, "QuillrayVQ3RegionRight");
    EXPECT_EQ(n.object, "");
    ASSERT_EQ(n.userInfo.size(), 4u);
    EXPECT_EQ(std::get<bool>(n.userInfo.at("flag")), false);
    EXPECT_EQ(std::get<std::int64_t>(n.userInfo.at("count")), -7);
    EXPECT_EQ(std::get<double>(n.userInfo.at("ratio")), 0.25);
    EXPECT_EQ(std::get<std::string>(n.userInfo.at("text")), "gr\xC3\xBC\xC3\x9F");
}

TEST_F(DistributedNotificationCenterBus, HearsOtherProgramsAndIgnoresSignalsOfAnotherShape)
{
    std::vector<DistributedNotification> heard;
    // No filter at all, so a badly shaped signal that got through would be heard as well and spoil
    // the count below.
    auto token = center->addObserver("", std::nullopt,
                                     [&](const DistributedNotification& n) { heard.push_back(n); });

    // Another peer on the bus, as another program would be.
    auto other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other-program");
    ASSERT_TRUE(other.isConnected());
    // Path, interface and signal name are the centre's own, which leaves the arguments as the only
    // reason to turn a signal away.
    auto signal = [](const QVariantList& args) {
        auto m = QDBusMessage::createSignal(platform::distributedNotificationPath,
                                            platform::distributedNotificationInterface,
                                            platform::distributedNotificationSignal);
        m.setArguments(args);
        return m;
    };
    QVariantMap info;
    // Sent as a 32-bit int and read back below as std::int64_t, the one integer type of the user
    // info.
    info.insert("level", QVariant::fromValue<int>(5));
    info.insert("list", QStringList{"a", "b"}); // a kind the centre does not carry
    ASSERT_TRUE(other.send(signal({QString("OnlyName")})));
    ASSERT_TRUE(other.send(signal({QString("WrongKinds"), 3, QVariantMap()})));
    // The valid signal goes last on purpose. D-Bus keeps the order of messages from one sender, so
    // once this one is heard the two bad ones have already been delivered and passed over, and a
    // count of 1 proves it.
    ASSERT_TRUE(other.send(signal({QString("QuillrayVQ3RegionLeft"), QString("X"), info})));
    ASSERT_TRUE(pumpUntil([&] { return !heard.empty(); }));
    QDBusConnection::disconnectFromBus("other-program");

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "QuillrayVQ3RegionLeft");
    EXPECT_EQ(heard[0].object, "X");
    // The list entry is left out by itself; the notification and its other entry still arrive.
    ASSERT_EQ(heard[0].userInfo.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(heard[0].userInfo.at("level")), 5);
}

TEST_F(DistributedNotificationCenterBus, AnObjectFilterAndARemovedObserverHearNothingElse)
{
    int heardA = 0, heardRemoved = 0, heardAll = 0;
    auto onlyA = center->addObserver("N", std::string("A"),
                                     [&](const DistributedNotification&) { ++heardA; });
    auto removed = center->addObserver("N", std::nullopt,
                                       [&](const DistributedNotification&) { ++heardRemoved; });
    auto all = center->addObserver("N", std::nullopt,
                                   [&](const DistributedNotification&) { ++heardAll; });
    // Removed before the first post, so neither post may reach it.
    removed.reset();
    center->post("N", "B");
    center->post("N", "A");
    // The unfiltered observer hears "B" and "A", so its count tells when both posts have come
    // round. Waiting for heardA instead would not show that "B" had been handled.
    ASSERT_TRUE(pumpUntil([&] { return heardAll == 2; }));
    EXPECT_EQ(heardA, 1);
    EXPECT_EQ(heardRemoved, 0);
}

// The receiving side without a session bus: a peer connection over a unix socket, so the
// unpacking reads what libdbus and Qt made of real wire data.
class HeardSignal : public QObject {
    Q_OBJECT
public:
    // Holds the latest signal received; empty means nothing has arrived since roundTrip last
    // cleared it.
    std::optional<QDBusMessage> message;

public slots:
    void onSignal(const QDBusMessage& m) { message = m; }
};

// Joins two ends of a peer connection in one process: the server's end receives and the client's
// end sends. Both are served by this thread's event loop, so each wait has to pump it.
struct DistributedNotificationUnpacking : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The socket lies in a temporary folder of this fixture object, so tests running side by
        // side do not share an address.
        server = std::make_unique<QDBusServer>(QStringLiteral("unix:path=") +
                                               folder.filePath(QStringLiteral("peer")));
        ASSERT_TRUE(server->isConnected());
        // Runs from the event loop once the client has connected. The copy kept in receiving holds
        // the connection open after the handler returns, and the slot is hooked up here because
        // this is the first moment the receiving end exists.
        QObject::connect(server.get(), &QDBusServer::newConnection,
                         [this](const QDBusConnection& c) {
                             receiving = c;
                             // The service name is empty because a peer connection has no bus
                             // daemon and so no bus names to match a sender by.
                             receiving->connect(
                                 QString(), QString::fromLatin1(platform::distributedNotificationPath),
                                 QString::fromLatin1(platform::distributedNotificationInterface),
                                 QString::fromLatin1(platform::distributedNotificationSignal),
                                 &heard, SLOT(onSignal(QDBusMessage)));
                         });
        sending = QDBusConnection::connectToPeer(server->address(), QStringLiteral("unpacking"));
        ASSERT_TRUE(sending->isConnected());
        // The client can be connected before the server's handler has run. Going on without this
        // wait could send a signal while no slot is listening yet.
        ASSERT_TRUE(pump([&] { return receiving.has_value(); }));
    }

    void TearDown() override
    {
        // Also reached when SetUp stopped early, in which case sending is still empty. Giving up
        // the name lets the next test open a new connection under it.
        if (sending)
            QDBusConnection::disconnectFromPeer(QStringLiteral("unpacking"));
    }

    template <class Pred>
    static bool pump(Pred done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

    // Sends the signal with these arguments and unpacks it as received.
    std::optional<DistributedNotification> roundTrip(const QVariantList& args)
    {
        auto m = QDBusMessage::createSignal(platform::distributedNotificationPath,
                                            platform::distributedNotificationInterface,
                                            platform::distributedNotificationSignal);
        m.setArguments(args);
        // Cleared before sending, otherwise the wait below would end at once on the message of the
        // previous call.
        heard.message.reset();
        // ADD_FAILURE with a return, because the ASSERT macros can only be used in functions that
        // return void.
        if (!sending->send(m)) {
            ADD_FAILURE() << "the signal could not be sent";
            return std::nullopt;
        }
        if (!pump([&] { return heard.message.has_value(); })) {
            ADD_FAILURE() << "the signal did not arrive";
            return std::nullopt;
        }
        // An empty result can thus come from the parser as well as from a failed transfer; only
        // the transfer also records a test failure.
        return platform::detail::parseDistributedNotification(*heard.message);
    }

    QTemporaryDir folder;
    std::unique_ptr<QDBusServer> server;
    std::optional<QDBusConnection> receiving;
    std::optional<QDBusConnection> sending;
    HeardSignal heard;
};

TEST_F(DistributedNotificationUnpacking, KeepsTheCarriedKindsAndLeavesOutTheOthers)
{
    using platform::DistributedValue;
    // The largest signed value, 9223372036854775807, held unsigned so that adding 1 gives a number
    // that fits a uint64 but not an int64.
    const auto big = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    // Each row gives a value to send and what has to be read back. Integers of every width end up
    // as std::int64_t, so the byte 200 reads as 200 and the uint32 4000000000 does not turn
    // negative. Ten of the eighteen rows are carried, the other eight are left out.
    const struct {
        const char* key;
        QVariant sent;
        std::optional<DistributedValue> read; // nullopt: left out
    } cases[] = {
        {"bool", QVariant(true), DistributedValue(true)},
        {"byte", QVariant::fromValue<uchar>(200), DistributedValue(std::int64_t(200))},
        {"int16", QVariant::fromValue<short>(-300), DistributedValue(std::int64_t(-300))},
        {"uint16", QVariant::fromValue<ushort>(65535), DistributedValue(std::int64_t(65535))},
        {"int32", QVariant::fromValue<int>(std::numeric_limits<int>::min()),
         DistributedValue(std::int64_t(std::numeric_limits<int>::min()))},
        {"uint32", QVariant::fromValue<uint>(4000000000u), DistributedValue(std::int64_t(4000000000))},
        {"int64", QVariant::fromValue<qlonglong>(std::numeric_limits<qlonglong>::min()),
         DistributedValue(std::int64_t(std::numeric_limits<std::int64_t>::min()))},
        {"uint64 in range", QVariant::fromValue<qulonglong>(big), DistributedValue(std::int64_t(big))},
        {"uint64 past the range", QVariant::fromValue<qulonglong>(big + 1), std::nullopt},
        {"double", QVariant(-0.125), DistributedValue(-0.125)},
        {"string", QVariant(QString::fromUtf8("gr\xC3\xBC\xC3\x9F")),
         DistributedValue(std::string("gr\xC3\xBC\xC3\x9F"))},
        {"object path", QVariant::fromValue(QDBusObjectPath("/a/b")), std::nullopt},
        {"signature", QVariant::fromValue(QDBusSignature("a{sv}")), std::nullopt},
        {"bytes", QVariant(QByteArray("xyz")), std::nullopt},
        {"strings", QVariant(QStringList{"a"}), std::nullopt},
        {"variant in a variant", QVariant::fromValue(QDBusVariant(QVariant(1))), std::nullopt},
        {"map", QVariant(QVariantMap{{"inner", 1}}), std::nullopt},
        {"list", QVariant(QVariantList{1, QString("two")}), std::nullopt},
    };
    // All rows travel in one map, which also shows that an entry left out does not take its
    // neighbours with it.
    QVariantMap info;
    for (const auto& c : cases)
        info.insert(QString::fromLatin1(c.key), c.sent);

    const auto n = roundTrip({QString("Name"), QString("Object"), info});
    ASSERT_TRUE(n);
    EXPECT_EQ(n->name, "Name");
    EXPECT_EQ(n->object, "Object");
    std::size_t carried = 0;
    // Counts the rows that must be present while checking them. The size comparison after the loop
    // then catches entries that no row accounts for.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto it = n->userInfo.find(std::string(c.key));
        if (!c.read) {
            EXPECT_EQ(it, n->userInfo.end());
            continue;
        }
        ++carried;
        ASSERT_NE(it, n->userInfo.end());
        EXPECT_EQ(it->second, *c.read);
    }
    EXPECT_EQ(n->userInfo.size(), carried);
}

TEST_F(DistributedNotificationUnpacking, AnotherArgumentListIsNotANotification)
{
    // Qt can only put this map type on the wire once it is registered; without that the list using
    // it would fail to send instead of reaching the parser.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    // The lists fail by length or by the type in one place: too few arguments, one too many, an
    // object path instead of a string, a map of plain strings, a list, and a map wrapped in a
    // variant.
    const QVariantList lists[] = {
        {},
        {QString("Name")},
        {QString("Name"), QString("Object")},
        {QString("Name"), QString("Object"), QVariantMap(), QString("more")},
        {QString("Name"), QDBusObjectPath("/o"), QVariantMap()},
        {QString("Name"), QString("Object"), QVariant::fromValue(QMap<QString, QString>())},
        {QString("Name"), QString("Object"), QVariantList()},
        {QString("Name"), QString("Object"), QVariant::fromValue(QDBusVariant(QVariantMap()))},
    };
    for (const auto& args : lists) {
        const auto n = roundTrip(args);
        // Shows that a signal really arrived, so the empty result comes from the parser and not
        // from a lost message.
        ASSERT_TRUE(heard.message);
        EXPECT_FALSE(n) << heard.message->signature().toStdString();
    }
    // The centre's own list with an empty map still is one.
    const auto n = roundTrip({QString(), QString(), QVariantMap()});
    // Name and object may be empty strings; the argument types decide, not their contents.
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->userInfo.empty());
}

} // namespace

#include "DistributedNotificationCenterTest.moc"
