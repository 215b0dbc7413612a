#pragma once
// The process's local notification centre: observers by name and optional sender, delivery
// synchronous on the posting thread, in the order the observers were added.
//
//     auto token = platform::Services::get<platform::NotificationCenter>().addObserver(
//         "ZQCanvasSizeDidChangeNotification", &page,
//         [](const platform::Notification& n) { ... });
//
// The token removes the observer when it goes away (or on reset()). An observer may remove
// itself or any other observer, and add new ones, while a notification is being delivered:
// a removed observer is not called again, one added during delivery first hears the next
// post. Adding, removing and posting are safe from any thread; removing an observer on one
// thread does not wait for a call of it that is running on another thread.
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

using UserInfo = std::map<std::string, std::any, std::less<>>;

struct Notification {
    std::string name;
    const void* sender = nullptr; // the posting object, a key only
    UserInfo userInfo;

    bool has(std::string_view key) const { return userInfo.find(key) != userInfo.end(); }
    // The value under key when it holds a T, else nullptr.
    template <class T>
    const T* get(std::string_view key) const
    {
        const auto it = userInfo.find(key);
        return it == userInfo.end() ? nullptr : std::any_cast<T>(&it->second);
    }
};

// Removes what it was made for when it is destroyed or reset. Move-only.
class ObserverToken {
public:
    ObserverToken() = default;
    explicit ObserverToken(std::function<void()> remove);
    ObserverToken(ObserverToken&& other) noexcept;
    ObserverToken& operator=(ObserverToken&& other) noexcept;
    ObserverToken(const ObserverToken&) = delete;
    ObserverToken& operator=(const ObserverToken&) = delete;
    ~ObserverToken();

    void reset();
    explicit operator bool() const { return static_cast<bool>(remove_); }

private:
    std::function<void()> remove_;
};

class NotificationCenter {
public:
    using Callback = std::function<void(const Notification&)>;
    using Token = ObserverToken;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static std::unique_ptr<NotificationCenter> makeDefault();

    // An empty name observes every name; a null sender observes every sender.
    [[nodiscard]] Token addObserver(std::string name, const void* sender, Callback callback);

    // Calls every matching observer on this thread before it returns. An exception thrown
    // by an observer ends the delivery and reaches the poster.
    void post(std::string name, const void* sender = nullptr, UserInfo userInfo = {});
    void post(const Notification& notification);

    std::size_t observerCount() const;
    // Whether a post of the name from the sender would reach an observer now, so that a
    // poster can skip building the notification when nobody listens.
    bool hasObserver(std::string_view name, const void* sender) const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Shorthand for Services::get<NotificationCenter>().post(...).
void postNotification(std::string name, const void* sender = nullptr, UserInfo userInfo = {});

} // namespace platform
