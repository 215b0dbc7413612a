#include "annotation/model/KeyValueAnnouncer.h"

#include <algorithm>

namespace quillray {

KeyValueAnnouncer::Token KeyValueAnnouncer::addObserver(std::string key, Callback callback)
{
    Token token;
    token.alive_ = std::make_shared<int>(0);
    std::lock_guard lock(mutex_);
    observers_.push_back({std::move(key), std::make_shared<const Callback>(std::move(callback)), token.alive_});
    return token;
}

void KeyValueAnnouncer::addDependency(std::string dependentKey, std::string onKey)
{
    std::lock_guard lock(mutex_);
    dependents_.emplace(std::move(onKey), std::move(dependentKey));
}

void KeyValueAnnouncer::collect(std::string_view key,
                                std::vector<std::pair<std::string_view, std::shared_ptr<const Callback>>>& calls) const
{
    for (const Observer& o : observers_)
        if (o.key == key && !o.alive.expired())
            calls.emplace_back(key, o.callback);
}

void KeyValueAnnouncer::announce(std::string_view key, Phase phase)
{
    // The texts of the keys stay valid meanwhile: the caller's key, and the dependency table's
    // entries, which are never removed.
    std::vector<std::pair<std::string_view, std::shared_ptr<const Callback>>> calls;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(observers_, [](const Observer& o) { return o.alive.expired(); });
        if (observers_.empty())
            return;
        // The key itself first when the change begins; the dependents first when it ends.
        const auto [first, last] = dependents_.equal_range(key);
        if (phase == Phase::WillChange) {
            collect(key, calls);
            for (auto it = first; it != last; ++it)
                collect(it->second, calls);
        } else {
            for (auto it = last; it != first;)
                collect((--it)->second, calls);
            collect(key, calls);
        }
    }
    // Observers run outside the lock: they may read the object or add observers.
    for (const auto& [k, callback] : calls)
        (*callback)(k, phase);
}

void KeyValueAnnouncer::willChange(std::string_view key) { announce(key, Phase::WillChange); }
void KeyValueAnnouncer::didChange(std::string_view key) { announce(key, Phase::DidChange); }

std::size_t KeyValueAnnouncer::observerCount() const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(observers_.begin(), observers_.end(),
                                                  [](const Observer& o) { return !o.alive.expired(); }));
}

KeyValueAnnouncer::Scope::Scope(KeyValueAnnouncer& announcer, std::string_view key)
    : announcer_(announcer), key_(key)
{
    announcer_.willChange(key_);
}

KeyValueAnnouncer::Scope::~Scope() { announcer_.didChange(key_); }

} // namespace quillray
