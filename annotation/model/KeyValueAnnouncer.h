#pragma once
// Key-value announcements of one model object: observers of a named property hear a
// will-change before and a did-change after each announced change. Keys may depend on other
// keys ("frame" depends on "frameSize" and "frameOrigin"): announcing a key also announces
// every key that depends on it, after the key itself on will-change and before it on
// did-change, so the announcements nest.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quillray {

class KeyValueAnnouncer {
public:
    enum class Phase { WillChange, DidChange };
    using Callback = std::function<void(std::string_view key, Phase phase)>;

    // Removes its observer when destroyed (or reset).
    class Token {
    public:
        Token() = default;
        Token(Token&&) noexcept = default;
        Token& operator=(Token&&) noexcept = default;
        ~Token() = default;
        void reset() { alive_.reset(); }
        explicit operator bool() const { return alive_ != nullptr; }

    private:
        friend class KeyValueAnnouncer;
        std::shared_ptr<int> alive_;
    };

    // Dependent keys by the key they depend on.
    using Dependencies = std::multimap<std::string, std::string, std::less<>>;

    KeyValueAnnouncer() = default;
    // Starts from a table shared by many objects of one kind, so making one copies nothing.
    explicit KeyValueAnnouncer(std::shared_ptr<const Dependencies> shared);
    KeyValueAnnouncer(const KeyValueAnnouncer&) = delete;
    KeyValueAnnouncer& operator=(const KeyValueAnnouncer&) = delete;

    [[nodiscard]] Token addObserver(std::string key, Callback callback);
    // The dependent key is announced whenever the key it depends on is (a shared table is
    // copied first, so the other objects sharing it keep theirs).
    void addDependency(std::string dependentKey, std::string onKey);

    void willChange(std::string_view key);
    void didChange(std::string_view key);

    std::size_t observerCount() const;

    // will-change now, did-change when the scope ends (also when it ends by an exception).
    // The key's text must outlive the scope (the setters name their keys by literals), so a
    // scope copies no text.
    class Scope {
    public:
        Scope(KeyValueAnnouncer& announcer, std::string_view key);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        KeyValueAnnouncer& announcer_;
        std::string_view key_;
    };

private:
    struct Observer {
        std::string key;
        std::shared_ptr<const Callback> callback;   // shared, so an announcement copies no function
        std::weak_ptr<int> alive;
    };
    void announce(std::string_view key, Phase phase);
    // Adds the calls for one key's observers; the key's text outlives the announcement.
    void collect(std::string_view key,
                 std::vector<std::pair<std::string_view, std::shared_ptr<const Callback>>>& calls) const;

    mutable std::mutex mutex_;
    std::vector<Observer> observers_;
    // Observers added and not yet dropped (some may have let go meanwhile): an announcement
    // with none at all returns without taking the lock.
    std::atomic<std::size_t> listed_{0};
    std::shared_ptr<const Dependencies> dependents_;
};

} // namespace quillray
