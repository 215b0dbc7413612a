/*
 * Tests the centre that delivers notifications inside one program, directly on the thread that
 * posts. An observer is registered with a name and a sender as filters and stays registered for as
 * long as its token lives. The tests follow that path from matching and delivery to removal
 * through the token, including removal in the middle of a delivery. Others cover exceptions,
 * several threads working at once, and reaching the centre through the services.
 */
#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/Services.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;

namespace {

TEST(NotificationCenter, MatchesByNameAndOptionalSender)
{
    // Only the addresses serve here, as two distinct senders; the values are not read.
    int a = 0, b = 0;
    struct Case {
        std::string observedName;
        const void* observedSender;
        std::string postedName;
        const void* postedSender;
        bool delivered;
    };
    // On the observing side an empty name or a null sender matches everything. A null sender on
    // the posting side is no wildcard: an observer bound to &a does not hear it, while one with a
    // null sender does.
    const Case cases[] = {
        {"N", &a, "N", &a, true},       {"N", &a, "N", &b, false},
        {"N", &a, "N", nullptr, false}, {"N", &a, "M", &a, false},
        {"N", nullptr, "N", &b, true},  {"N", nullptr, "N", nullptr, true},
        {"", &a, "M", &a, true},        {"", nullptr, "anything", &b, true},
    };
    for (const auto& c : cases) {
        // A new centre for each row, so that no observer from an earlier row can add to the count.
        NotificationCenter center;
        int calls = 0;
        // The token has to be kept until after the post, since dropping it would remove the
        // observer.
        auto token = center.addObserver(c.observedName, c.observedSender,
                                        [&](const Notification&) { ++calls; });
        center.post(c.postedName, c.postedSender);
        EXPECT_EQ(calls, c.delivered ? 1 : 0)
            << "observing '" << c.observedName << "', posting '" << c.postedName << "'";
    }
}

TEST(NotificationCenter, DeliversNameSenderAndUserInfoInRegistrationOrder)
{
    NotificationCenter center;
    int page = 0;
    std::vector<int> order;
    std::optional<Notification> seen;
    auto first = center.addObserver("ZQCanvasInvalidateRectNotification", &page,
                                    [&](const Notification& n) {
                                        order.push_back(1);
                                        seen = n;
                                    });
    auto second = center.addObserver("ZQCanvasInvalidateRectNotification", nullptr,
                                     [&](const Notification&) { order.push_back(2); });
    center.post("ZQCanvasInvalidateRectNotification", &page,
                {{"ZQCanvasInvalidRectKey", 42.5f}, {"canvas", std::string("page")}});

    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->sender, &page);
    // A lookup gives a pointer to the value, and null both for a missing key and for a value of
    // another type. The float is not converted when an int is asked for.
    ASSERT_NE(seen->get<float>("ZQCanvasInvalidRectKey"), nullptr);
    EXPECT_EQ(*seen->get<float>("ZQCanvasInvalidRectKey"), 42.5f);
    EXPECT_EQ(seen->get<int>("ZQCanvasInvalidRectKey"), nullptr); // wrong type
    EXPECT_FALSE(seen->has("ZQCanvasGraphicKey"));
    EXPECT_EQ(seen->get<float>("ZQCanvasGraphicKey"), nullptr);
}

TEST(NotificationCenter, TokenRemovesOnDestructionResetAndMoveAssignment)
{
    NotificationCenter center;
    int calls = 0;
    auto count = [&](const Notification&) { ++calls; };
    {
        auto scoped = center.addObserver("N", nullptr, count);
        EXPECT_EQ(center.observerCount(), 1u);
    }
    EXPECT_EQ(center.observerCount(), 0u);

    auto token = center.addObserver("N", nullptr, count);
    // The registration moves along with the token and the source is left empty, so the post below
    // is heard exactly once.
    NotificationCenter::Token moved = std::move(token);
    EXPECT_FALSE(token);
    center.post("N");
    EXPECT_EQ(calls, 1);
    // The new observer is added before the assignment drops the old one, so two are registered for
    // a moment and one remains.
    moved = center.addObserver("N", nullptr, count); // replaces: the first one goes
    EXPECT_EQ(center.observerCount(), 1u);
    moved.reset();
    center.post("N");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0u);
}

TEST(NotificationCenter, TokenMayOutliveTheCentre)
{
    // Declared outside the block so that the centre is destroyed first. The reset afterwards must
    // then manage without a centre to unregister from.
    NotificationCenter::Token token;
    {
        NotificationCenter center;
        token = center.addObserver("N", nullptr, [](const Notification&) {});
    }
    token.reset();
    SUCCEED();
}

TEST(NotificationCenter, ObserversMayRemoveThemselvesOrOthersAndAddNewOnesDuringDelivery)
{
    NotificationCenter center;
    std::vector<std::string> calls;
    NotificationCenter::Token self, other, added;
    // The first post records only "self": the other observer is removed before its turn, and the
    // one added during the delivery is not called in that round. The second post finds just the
    // added one.
    self = center.addObserver("N", nullptr, [&](const Notification&) {
        calls.push_back("self");
        // The lines after this still use the captured references, so the centre has to keep the
        // running callback alive until it returns.
        self.reset(); // destroys the running callback's own registration
        other.reset();
        added = center.addObserver("N", nullptr,
                                   [&](const Notification&) { calls.push_back("added"); });
    });
    other = center.addObserver("N", nullptr, [&](const Notification&) { calls.push_back("other"); });
    center.post("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"self"}));
    center.post("N");
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "added"}));
}

TEST(NotificationCenter, AnObserverThatThrowsReachesThePosterAndLeavesTheCentreWorking)
{
    NotificationCenter center;
    int calls = 0;
    auto thrower = center.addObserver("N", nullptr,
                                      [](const Notification&) { throw std::runtime_error("x"); });
    auto counter = center.addObserver("M", nullptr, [&](const Notification&) { ++calls; });
    // Delivery happens inside post, so the exception comes straight out of it. The next post shows
    // that the centre was left usable, with no lock still held.
    EXPECT_THROW(center.post("N"), std::runtime_error);
    center.post("M");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, PostsOnTheCallingThreadWhileOtherThreadsAddAndRemove)
{
    NotificationCenter center;
    std::atomic<int> delivered{0};
    std::atomic<bool> wrongThread{false};
    auto observer = center.addObserver("N", nullptr, [&](const Notification& n) {
        // The poster puts its own thread id into the user info, and the observer compares it with
        // the thread it runs on.
        if (n.get<std::thread::id>("thread") &&
            *n.get<std::thread::id>("thread") != std::this_thread::get_id())
            wrongThread = true;
        ++delivered;
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // Registers a short-lived observer in each round and removes it at the end, so the
                // list changes while other threads are delivering.
                auto churn = center.addObserver("N", nullptr, [](const Notification&) {});
                center.post("N", nullptr, {{"thread", std::this_thread::get_id()}});
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // Four threads with 200 posts each make 800. The short-lived observers do not touch the
    // counter, and with their tokens gone only the first observer is left.
    EXPECT_EQ(delivered.load(), 800);
    EXPECT_FALSE(wrongThread.load());
    EXPECT_EQ(center.observerCount(), 1u);
}

TEST(NotificationCenter, DefaultCentreIsReachedThroughServicesAndCanBeReplaced)
{
    NotificationCenter local;
    // While this object lives the free function posts to the local centre, which is how the
    // observer registered there gets to hear it.
    platform::Services::Override<NotificationCenter> use(local);
    int calls = 0;
    auto token = local.addObserver("kCalibrationCompleted", nullptr,
                                   [&](const Notification&) { ++calls; });
    platform::postNotification("kCalibrationCompleted");
    EXPECT_EQ(calls, 1);
}

} // namespace
