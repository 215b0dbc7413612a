#pragma once
// Notifications between programs: a name, an object text and a small user-info map, sent on
// the D-Bus session bus as one signal and delivered to the observers of every program,
// the sending one included, on the main thread. Without a session bus the centre delivers
// within this process only (logged once at start).
//
// Delivery is always asynchronous: post() returns before any observer runs, also for the
// local centre, which hands the delivery to MainThread::post.
#include "platform/foundation/NotificationCenter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace platform {

// Where the notifications travel on the session bus: every program sends and hears one
// signal, Notification(name s, object s, userInfo a{sv}), on this path and interface.
inline constexpr const char* distributedNotificationPath = "/DistributedNotificationCenter";
inline constexpr const char* distributedNotificationInterface =
    "org.projectionkit.DistributedNotificationCenter";
inline constexpr const char* distributedNotificationSignal = "Notification";

// The value kinds a user-info entry may carry across the bus.
using DistributedValue = std::variant<bool, std::int64_t, double, std::string>;
using DistributedUserInfo = std::map<std::string, DistributedValue, std::less<>>;

struct DistributedNotification {
    std::string name;
    std::string object; // empty: no object
    DistributedUserInfo userInfo;
};

class DistributedNotificationCenter {
public:
    using Callback = std::function<void(const DistributedNotification&)>;
    using Token = ObserverToken;

    virtual ~DistributedNotificationCenter() = default;

    // The D-Bus centre when the session bus answers, else the local one.
    static std::unique_ptr<DistributedNotificationCenter> makeDefault();

    // An empty name observes every name; object nullopt observes every object.
    [[nodiscard]] virtual Token addObserver(std::string name, std::optional<std::string> object,
                                            Callback callback) = 0;
    virtual void post(std::string name, std::string object = {},
                      DistributedUserInfo userInfo = {}) = 0;

    // True when notifications reach other programs.
    virtual bool isDistributed() const = 0;
};

// In-process centre: the fallback without a session bus, and the test backend.
class LocalDistributedNotificationCenter final : public DistributedNotificationCenter {
public:
    LocalDistributedNotificationCenter();
    ~LocalDistributedNotificationCenter() override;

    Token addObserver(std::string name, std::optional<std::string> object,
                      Callback callback) override;
    void post(std::string name, std::string object = {},
              DistributedUserInfo userInfo = {}) override;
    bool isDistributed() const override { return false; }

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The D-Bus centre, or nullptr when there is no application object or no session bus.
std::unique_ptr<DistributedNotificationCenter> makeDBusDistributedNotificationCenter();

} // namespace platform
