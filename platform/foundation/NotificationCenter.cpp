/*
 * Keeps a list of observers, delivers notifications to them on the calling thread, and hands out
 * tokens that undo a registration. The list lives in a shared State: the centre holds it strongly
 * and a token only weakly, so either may go first. A post copies the matching observers under the
 * mutex, releases it and then calls them, so callbacks can call back into the centre. Removal also
 * clears the observer's alive flag, which makes a delivery already under way skip it.
 */
#include "platform/foundation/NotificationCenter.h"

#include "platform/foundation/Services.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

ObserverToken::ObserverToken(std::function<void()> remove)
    : remove_(std::move(remove))
{
}

// A moved-from std::function is left in an unspecified state, so the exchange empties the source
// explicitly; otherwise both tokens could run the same removal.
ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : remove_(std::exchange(other.remove_, nullptr))
{
}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept
{
    // Without this check a self-assignment would reset the token and so drop the registration it
    // should keep.
    if (this != &other) {
        reset();
        remove_ = std::exchange(other.remove_, nullptr);
    }
    return *this;
}

ObserverToken::~ObserverToken()
{
    reset();
}

void ObserverToken::reset()
{
    // The member is emptied before the call, so a nested reset() finds nothing and the removal
    // runs at most once.
    if (auto remove = std::exchange(remove_, nullptr))
        remove();
}

namespace {

struct Observer {
    std::uint64_t id;
    std::string name;
    const void* sender;
    NotificationCenter::Callback callback;
    // Atomic because post() reads it after releasing the mutex, while remove() may clear it on
    // another thread.
    std::atomic<bool> alive{true};
};

} // namespace

struct NotificationCenter::State {
    mutable std::mutex mutex;
    std::vector<std::shared_ptr<Observer>> observers;
    std::uint64_t nextId = 1;

    void remove(std::uint64_t id)
    {
        std::lock_guard lock(mutex);
        for (auto it = observers.begin(); it != observers.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->alive.store(false, std::memory_order_release);
                observers.erase(it);
                return;
            }
        }
    }
};

NotificationCenter::NotificationCenter()
    : state_(std::make_shared<State>())
{
}

NotificationCenter::~NotificationCenter() = default;

std::unique_ptr<NotificationCenter> NotificationCenter::makeDefault()
{
    return std::make_unique<NotificationCenter>();
}

NotificationCenter::Token NotificationCenter::addObserver(std::string name, const void* sender,
                                                          Callback callback)
{
    if (!callback)
        return Token();
    auto observer = std::make_shared<Observer>();
    observer->name = std::move(name);
    observer->sender = sender;
    observer->callback = std::move(callback);
    {
        std::lock_guard lock(state_->mutex);
        // The id is taken under the same lock as the insertion, so ids are unique and rise in list
        // order.
        observer->id = state_->nextId++;
        state_->observers.push_back(observer);
    }
    // The token outlives the centre harmlessly: it then removes nothing.
    std::weak_ptr<State> weak = state_;
    const auto id = observer->id;
    return Token([weak, id] {
        if (auto state = weak.lock())
            state->remove(id);
    });
}

void NotificationCenter::post(std::string name, const void* sender, UserInfo userInfo)
{
    post(Notification{std::move(name), sender, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification)
{
    std::vector<std::shared_ptr<Observer>> matching;
    {
        std::lock_guard lock(state_->mutex);
        // An observer's empty name or null sender matches everything, but not the reverse: a post
        // with a null sender reaches only observers registered without one.
        for (const auto& o : state_->observers) {
            if ((o->name.empty() || o->name == notification.name) &&
                (!o->sender || o->sender == notification.sender))
                matching.push_back(o);
        }
    }
    // Keep the state alive even if an observer destroys the centre's owner mid-delivery.
    const auto keep = state_;
    for (const auto& o : matching) {
        if (o->alive.load(std::memory_order_acquire))
            o->callback(notification);
    }
}

std::size_t NotificationCenter::observerCount() const
{
    std::lock_guard lock(state_->mutex);
    return state_->observers.size();
}

bool NotificationCenter::hasObserver(std::string_view name, const void* sender) const
{
    std::lock_guard lock(state_->mutex);
    for (const auto& o : state_->observers)
        if ((o->name.empty() || o->name == name) && (!o->sender || o->sender == sender))
            return true;
    return false;
}

void postNotification(std::string name, const void* sender, UserInfo userInfo)
{
    Services::get<NotificationCenter>().post(std::move(name), sender, std::move(userInfo));
}

} // namespace platform
