#include "platform/foundation/DistributedNotificationCenter.h"

#include "platform/foundation/Services.h"
#include "platform/testing/QueuedMainThread.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

using platform::DistributedNotification;
using platform::DistributedNotificationCenter;
using platform::DistributedUserInfo;
using platform::LocalDistributedNotificationCenter;

namespace {

struct DistributedNotificationCenterLocal : ::testing::Test {
    platform::testing::QueuedMainThread main;
    platform::Services::Override<platform::MainThread> useMain{main};
    LocalDistributedNotificationCenter center;
};

TEST_F(DistributedNotificationCenterLocal, DeliversLaterOnTheMainThreadByNameAndObject)
{
    std::vector<std::string> heard;
    auto left = center.addObserver("QuillrayVQ3RegionLeft", std::nullopt,
                                   [&](const DistributedNotification& n) {
                                       EXPECT_TRUE(main.isMainThread());
                                       heard.push_back("left:" + n.object);
                                   });
    auto fromA = center.addObserver("", std::string("A"), [&](const DistributedNotification& n) {
        heard.push_back("A:" + n.name);
    });
    center.post("QuillrayVQ3RegionLeft");
    center.post("QuillrayVQ3RegionRight", "A");
    center.post("QuillrayVQ3RegionRight", "B");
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

    seen.reset();
    center.post("N");
    token.reset(); // removed before the delivery ran
    main.runPending();
    EXPECT_FALSE(seen);
}

TEST_F(DistributedNotificationCenterLocal, ADeliveryQueuedForADestroyedCentreDoesNothing)
{
    {
        LocalDistributedNotificationCenter shortLived;
        auto token = shortLived.addObserver("N", std::nullopt,
                                            [](const DistributedNotification&) { FAIL(); });
        shortLived.post("N");
    }
    EXPECT_EQ(main.runPending(), 1u);
}

TEST(DistributedNotificationCenterDefault, IsLocalWithoutASessionBus)
{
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
        if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "DBUS_SESSION_BUS_ADDRESS is unset: run under dbus-run-session";
        center = platform::makeDBusDistributedNotificationCenter();
        ASSERT_TRUE(center) << "session bus not reachable";
    }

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
                                         onMain = QThread::currentThread() ==
                                                  QCoreApplication::instance()->thread();
                                         heard.push_back(n);
                                     });
    center->post("QuillrayVQ3RegionRight", "",
                 {{"flag", false}, {"count", std::int64_t(-7)}, {"ratio", 0.25},
                  {"text", std::string("gr\xC3\xBC\xC3\x9F")}});
    EXPECT_TRUE(heard.empty()); // never delivered inside post
    ASSERT_TRUE(pumpUntil([&] { return !heard.empty(); }));
    EXPECT_TRUE(onMain);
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
    auto token = center->addObserver("", std::nullopt,
                                     [&](const DistributedNotification& n) { heard.push_back(n); });

    // Another peer on the bus, as another program would be.
    auto other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other-program");
    ASSERT_TRUE(other.isConnected());
    auto signal = [](const QVariantList& args) {
        auto m = QDBusMessage::createSignal(platform::distributedNotificationPath,
                                            platform::distributedNotificationInterface,
                                            platform::distributedNotificationSignal);
        m.setArguments(args);
        return m;
    };
    QVariantMap info;
    info.insert("level", QVariant::fromValue<int>(5));
    info.insert("list", QStringList{"a", "b"}); // a kind the centre does not carry
    ASSERT_TRUE(other.send(signal({QString("OnlyName")})));
    ASSERT_TRUE(other.send(signal({QString("WrongKinds"), 3, QVariantMap()})));
    ASSERT_TRUE(other.send(signal({QString("QuillrayVQ3RegionLeft"), QString("X"), info})));
    ASSERT_TRUE(pumpUntil([&] { return !heard.empty(); }));
    QDBusConnection::disconnectFromBus("other-program");

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, "QuillrayVQ3RegionLeft");
    EXPECT_EQ(heard[0].object, "X");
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
    removed.reset();
    center->post("N", "B");
    center->post("N", "A");
    ASSERT_TRUE(pumpUntil([&] { return heardAll == 2; }));
    EXPECT_EQ(heardA, 1);
    EXPECT_EQ(heardRemoved, 0);
}

} // namespace
