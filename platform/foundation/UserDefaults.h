#pragma once
// The program's user defaults: a persistent domain (the user's stored values) over merged
// registration domains (the values the program registers at start). A stored value beats a
// registered one; a key neither holds reads as the empty value (0, false, "", ...).
//
// The persistent domain is one XML property list per program, $XDG_CONFIG_HOME/<domain>.plist,
// rewritten atomically after every change. The file is written on a thread the defaults keep
// for it, so that a change never waits for the disk (a write syncs the file, which a busy disk
// can hold for seconds); changes made meanwhile are written together, the newest values once.
// Before the application object exists, a change writes the file at once. flush() waits until
// every change made so far is written; the destructor flushes.
//
// A file that cannot be read as a dictionary is renamed "<file>.corrupt-<timestamp>" (logged
// once) and the program starts from the registered values; it is never silently overwritten.
//
// Reached as Services::get<UserDefaults>(); the program names its domain once at start,
// before the first use: UserDefaults::setDomainName("Tessivane").
//
// Every operation is safe from any thread; no read or change waits for a write to reach the
// disk. Observers run synchronously on the thread that made the change, after the change, with
// no lock held: an observer may read and set keys itself.
#include "platform/foundation/PropertyList.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

class UserDefaults {
public:
    using Observer = std::function<void(const std::string& key)>;

    // Keeps an observer registered; destroying it (or reset()) removes the observer. An
    // observer removed during a delivery is not called again afterwards. Removal does not wait
    // for a call running on another thread: an observer whose keys other threads set must keep
    // what it captures alive until such calls are over.
    class ObserverToken {
    public:
        ObserverToken() = default;
        ObserverToken(ObserverToken&&) noexcept = default;
        ObserverToken& operator=(ObserverToken&& other) noexcept;
        ObserverToken(const ObserverToken&) = delete;
        ObserverToken& operator=(const ObserverToken&) = delete;
        ~ObserverToken() { reset(); }
        void reset();
        explicit operator bool() const { return static_cast<bool>(entry_); }

    private:
        friend class UserDefaults;
        struct Entry;
        explicit ObserverToken(std::shared_ptr<Entry> entry) : entry_(std::move(entry)) {}
        std::shared_ptr<Entry> entry_;
    };

    // filePath: the persistent domain's file; empty keeps the values in memory only.
    explicit UserDefaults(std::string filePath);
    virtual ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The domain (program) name used by makeDefault(); set it before the first use.
    static void setDomainName(std::string name);
    static std::string domainName();
    // $XDG_CONFIG_HOME/<domain>.plist (~/.config when the variable is unset).
    static std::string defaultFilePath(const std::string& domain);
    static std::unique_ptr<UserDefaults> makeDefault();

    const std::string& filePath() const { return filePath_; }

    // Adds a registration domain; a later registration wins over an earlier one key by key.
    // Observers of keys whose value changes by it are told.
    void registerDefaults(const PropertyList::Dictionary& values);

    // The value seen for the key (stored, else registered, else null).
    PropertyList object(std::string_view key) const;
    std::int64_t integer(std::string_view key) const { return object(key).integer(); }
    double real(std::string_view key) const { return object(key).real(); }
    float floatValue(std::string_view key) const { return static_cast<float>(real(key)); }
    bool boolean(std::string_view key) const { return object(key).boolean(); }
    std::string string(std::string_view key) const { return object(key).string(); }
    PropertyList::Array array(std::string_view key) const { return object(key).array(); }
    PropertyList::Dictionary dictionary(std::string_view key) const
    {
        return object(key).dictionary();
    }
    PropertyList::Data data(std::string_view key) const { return object(key).data(); }

    // A number for a key whose stored value comes from a file anyone may edit: the stored
    // number when `valid` accepts it, else the registered one. The first bad value of a key is
    // logged once (until a good one shows again).
    double checkedReal(std::string_view key, const std::function<bool(double)>& valid) const;
    std::int64_t checkedInteger(std::string_view key, const std::function<bool(std::int64_t)>& valid) const;

    // Stores the value in the persistent domain and tells the key's observers (every set,
    // even of an equal value). Setting the null value removes the key.
    void set(const std::string& key, PropertyList value);
    // Removes the stored value, so the registered one shows again.
    void remove(const std::string& key);

    // The values a "revert to defaults" brings back (the defaults controller's initial
    // values), and the revert itself: every initial value is set again and observed as any
    // change.
    void setInitialValues(PropertyList::Dictionary values);
    void revertToInitialValues();

    ObserverToken observe(std::string key, Observer observer);

    // Holds back the file writes of set() and remove() while it lives: the values change and
    // their observers are told at once, and the file is written once, when the last batch of
    // the defaults ends (a run of sets costs one write). Not written at all when nothing
    // changed meanwhile.
    class SaveBatch {
    public:
        explicit SaveBatch(UserDefaults& defaults);
        ~SaveBatch();
        SaveBatch(const SaveBatch&) = delete;
        SaveBatch& operator=(const SaveBatch&) = delete;

    private:
        UserDefaults& defaults_;
    };

    // Waits until every change made before the call is in the file, or its failure is logged.
    // The programs call it before they end; any thread but the writer's own.
    void flush() const;
    // flush() for every defaults object alive, for a program that ends through std::exit.
    static void flushAll();

    // The stored values only, and the merged registration domain only.
    PropertyList::Dictionary persistentDomain() const;
    PropertyList::Dictionary registeredDefaults() const;

private:
    void loadLocked() const;
    // What a change leaves to write: the stored values as they are now, numbered. Taken with
    // the lock held; written after it is let go, so that no reader waits for the disk.
    struct Snapshot {
        std::uint64_t sequence = 0;
        PropertyList::Dictionary values;
    };
    std::optional<Snapshot> saveLocked();
    // Hands the snapshot to the writer thread (started at the first one).
    void write(std::optional<Snapshot> snapshot);
    void writeNow(Snapshot snapshot);
    void writerLoop();
    void notify(const std::vector<std::string>& keys);
    const PropertyList* lookupLocked(std::string_view key) const;
    template <typename T>
    T checkedNumber(std::string_view key, const std::function<bool(T)>& valid, T (PropertyList::*read)() const) const;

    const std::string filePath_;
    mutable std::mutex mutex_;
    mutable bool persistenceBroken_ = false; // the file could not be read: never overwrite it
    std::uint64_t changeSequence_ = 0;  // snapshots taken
    std::mutex writeMutex_;             // one write of the file at a time
    std::uint64_t writtenSequence_ = 0; // the newest snapshot written (under writeMutex_)
    bool writeFailureLogged_ = false;   // under writeMutex_
    mutable std::mutex pendingMutex_;   // guards the four below
    mutable std::condition_variable pendingChanged_;
    std::optional<Snapshot> pending_;   // the newest snapshot not yet taken by the writer
    bool writing_ = false;              // the writer holds a snapshot it has not written yet
    bool stopping_ = false;
    std::thread writer_;
    int saveBatches_ = 0;       // open SaveBatch scopes
    bool savePending_ = false;  // a change held back by them
    mutable std::vector<std::string> badNumberLogged_; // keys whose bad value is logged
    mutable PropertyList::Dictionary stored_;
    PropertyList::Dictionary registered_;
    PropertyList::Dictionary initialValues_;
    struct ObserverList;
    std::shared_ptr<ObserverList> observerList_;
};

} // namespace platform
