/*
 * Keeps observers by key and calls the ones concerned around each change. A token holds the strong
 * reference and the list a weak one, so dropping the token ends the observation without touching
 * the list; a later announcement sweeps the entry out. Calls are gathered under the mutex and made
 * after it is released, so one already gathered still runs if its token goes meanwhile.
 */
#include "annotation/model/KeyValueAnnouncer.h"

#include <algorithm>

namespace quillray {

KeyValueAnnouncer::KeyValueAnnouncer(std::shared_ptr<const Dependencies> shared)
    : dependents_(std::move(shared))
{
}

KeyValueAnnouncer::Token KeyValueAnnouncer::addObserver(std::string key, Callback callback)
{
    Token token;
    token.alive_ = std::make_shared<int>(0);
    std::lock_guard lock(mutex_);
    observers_.push_back({std::move(key), std::make_shared<const Callback>(std::move(callback)), token.alive_});
    listed_.store(observers_.size(), std::memory_order_release);
    return token;
}

void KeyValueAnnouncer::addDependency(std::string dependentKey, std::string onKey)
{
    std::lock_guard lock(mutex_);
    // The table is replaced, not altered, because a running announcement may still hold views of
    // the strings in the old one.
    auto own = dependents_ ? std::make_shared<Dependencies>(*dependents_) : std::make_shared<Dependencies>();
    own->emplace(std::move(onKey), std::move(dependentKey));
    dependents_ = std::move(own);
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
    // The count includes expired observers until the sweep below, so it can cost a needless lock
    // but does not hide a listed observer.
    if (listed_.load(std::memory_order_acquire) == 0)
        return;
    // The texts of the keys stay valid meanwhile: the caller's key, and the entries of the
    // dependency table, which the announcement holds.
    std::vector<std::pair<std::string_view, std::shared_ptr<const Callback>>> calls;
    std::shared_ptr<const Dependencies> dependencies;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(observers_, [](const Observer& o) { return o.alive.expired(); });
        listed_.store(observers_.size(), std::memory_order_release);
        if (observers_.empty())
            return;
        dependencies = dependents_;
        // The key itself first when the change begins; the dependents first when it ends.
        if (!dependencies) {
            collect(key, calls);
        } else if (const auto [first, last] = dependencies->equal_range(key); phase == Phase::WillChange) {
            // Dependents are followed one level deep: if b depends on c and a on b, announcing c
            // reaches b but not a.
            collect(key, calls);
            for (auto it = first; it != last; ++it)
                collect(it->second, calls);
        } else {
            // Walks the dependents backwards to mirror the will-change order: key, d1, d2 before
            // the change becomes d2, d1, key after it.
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
    // Expired entries are skipped but left in the list, so this may be lower than the count kept
    // for announcements.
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
