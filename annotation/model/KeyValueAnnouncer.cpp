#include "annotation/model/KeyValueAnnouncer.h"

#include <algorithm>

namespace quillray {

KeyValueAnnouncer::Token KeyValueAnnouncer::addObserver(std::string key, Callback callback)
{
    Token token;
    token.alive_ = std::make_shared<int>(0);
    std::lock_guard lock(mutex_);
    observers_.push_back({std::move(key), std::move(callback), token.alive_});
    return token;
}

void KeyValueAnnouncer::addDependency(std::string dependentKey, std::string onKey)
{
    std::lock_guard lock(mutex_);
    dependents_.emplace(std::move(onKey), std::move(dependentKey));
}

std::vector<std::string> KeyValueAnnouncer::keysFor(std::string_view key) const
{
    std::vector<std::string> keys{std::string(key)};
    auto [first, last] = dependents_.equal_range(key);
    for (auto it = first; it != last; ++it)
        keys.push_back(it->second);
    return keys;
}

void KeyValueAnnouncer::announce(std::string_view key, Phase phase)
{
    std::vector<std::pair<std::string, Callback>> calls;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(observers_, [](const Observer& o) { return o.alive.expired(); });
        std::vector<std::string> keys = keysFor(key);
        // The key itself first when the change begins; the dependents first when it ends.
        if (phase == Phase::DidChange)
            std::reverse(keys.begin(), keys.end());
        for (const std::string& k : keys)
            for (const Observer& o : observers_)
                if (o.key == k)
                    calls.emplace_back(k, o.callback);
    }
    // Observers run outside the lock: they may read the object or add observers.
    for (auto& [k, callback] : calls)
        callback(k, phase);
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
