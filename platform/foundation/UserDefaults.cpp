/*
 * Keeps settings in two layers, stored values in front of registered ones, and saves the stored
 * layer as a property-list file. A change happens under mutex_, which also yields a numbered
 * Snapshot of all stored values; once the lock is released the snapshot goes to a writer thread
 * and the observers of the key are called. Batches hold the snapshot back until the last one ends.
 * Sequence numbers let a late, older snapshot be dropped at each stage. Loading runs once, in the
 * constructor, and decides whether the file may be written at all.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NumberText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>

namespace platform {

// Owned by the defaults object through a shared_ptr, while entries point back weakly, so a token
// may outlive the defaults object.
struct UserDefaults::ObserverList {
    std::mutex mutex;
    std::vector<std::shared_ptr<ObserverToken::Entry>> entries;
};

struct UserDefaults::ObserverToken::Entry {
    std::string key;
    Observer observer;
    // Atomic because notify reads it without holding the list's mutex.
    std::atomic<bool> active{true};
    std::weak_ptr<ObserverList> list;
};

UserDefaults::ObserverToken& UserDefaults::ObserverToken::operator=(ObserverToken&& other) noexcept
{
    if (this != &other) {
        // The old registration must end first; otherwise its entry would stay in the list with no
        // token left to take it out.
        reset();
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void UserDefaults::ObserverToken::reset()
{
    if (!entry_)
        return;
    // Cleared before the entry leaves the list: a notify on another thread may already have copied
    // the entry, and it checks this flag just before calling.
    entry_->active.store(false);
    // The lock yields null once the defaults object and its list are gone; then there is nothing
    // to erase from.
    if (const auto list = entry_->list.lock()) {
        std::lock_guard lock(list->mutex);
        auto& entries = list->entries;
        entries.erase(std::remove(entries.begin(), entries.end(), entry_), entries.end());
    }
    entry_.reset();
}

namespace {

std::mutex& domainNameMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::string& domainNameSlot()
{
    static std::string name;
    return name;
}

// The defaults objects alive, for flushAll(). Never destroyed: an object may outlive the
// statics of this file.
struct LiveDefaults {
    std::mutex mutex;
    std::vector<UserDefaults*> objects;
};

LiveDefaults& liveDefaults()
{
    static auto* live = new LiveDefaults;
    return *live;
}

// "<file>.corrupt-<UTC timestamp>", with a counter when that name is taken.
QString corruptName(const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString candidate = path + QStringLiteral(".corrupt-") + stamp;
    // The counter starts at 2: if the plain name is taken the next tries end in "-2", then "-3".
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    return candidate;
}

} // namespace

UserDefaults::UserDefaults(std::string filePath)
    : filePath_(std::move(filePath)), observerList_(std::make_shared<ObserverList>())
{
    {
        std::lock_guard lock(mutex_);
        loadLocked();
    }
    // Entered only after loading, so flushAll does not meet an object whose values are still being
    // read.
    LiveDefaults& live = liveDefaults();
    std::lock_guard lock(live.mutex);
    live.objects.push_back(this);
}

UserDefaults::~UserDefaults()
{
    {
        // Leaves the live list before anything is torn down. flushAll holds the same mutex while
        // it flushes, so this waits until it has finished with the object.
        LiveDefaults& live = liveDefaults();
        std::lock_guard lock(live.mutex);
        live.objects.erase(std::remove(live.objects.begin(), live.objects.end(), this), live.objects.end());
    }
    {
        // Set under the mutex so that the writer cannot test its condition, miss this change and
        // then sleep through the notification.
        std::lock_guard lock(pendingMutex_);
        stopping_ = true;
    }
    pendingChanged_.notify_all();
    // The writer writes what is still pending before it ends.
    if (writer_.joinable())
        writer_.join();
}

void UserDefaults::flush() const
{
    std::unique_lock lock(pendingMutex_);
    // Both tests are needed: writerLoop empties pending_ before it writes, and writing_ covers the
    // time until the file is done.
    pendingChanged_.wait(lock, [this] { return !pending_ && !writing_; });
}

void UserDefaults::flushAll()
{
    LiveDefaults& live = liveDefaults();
    std::lock_guard lock(live.mutex);
    for (UserDefaults* defaults : live.objects)
        defaults->flush();
}

void UserDefaults::setDomainName(std::string name)
{
    std::lock_guard lock(domainNameMutex());
    domainNameSlot() = std::move(name);
}

std::string UserDefaults::domainName()
{
    std::lock_guard lock(domainNameMutex());
    return domainNameSlot();
}

std::string UserDefaults::defaultFilePath(const std::string& domain)
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path would depend on the working directory, so it is treated like an unset one.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return (base + QLatin1Char('/') + QString::fromStdString(domain) + QStringLiteral(".plist")).toStdString();
}

std::unique_ptr<UserDefaults> UserDefaults::makeDefault()
{
    std::string domain = domainName();
    if (domain.empty() && QCoreApplication::instance())
        domain = QCoreApplication::applicationName().toStdString();
    if (domain.empty()) {
        log::warning("user defaults: no domain name was set; values are kept in memory only");
        // The empty path makes loadLocked and saveLocked return early, which is what keeps the
        // values in memory.
        return std::make_unique<UserDefaults>(std::string());
    }
    return std::make_unique<UserDefaults>(defaultFilePath(domain));
}

void UserDefaults::loadLocked() const
{
    if (filePath_.empty())
        return;
    const PropertyListReadResult file = readPropertyList(filePath_);
    using Status = PropertyListReadResult::Status;
    // No file yet is the normal first run: stored_ stays empty and saving stays on.
    if (file.status == Status::NotFound)
        return;
    if (file.status == Status::Unreadable) {
        // Never write over a file we could not read: the values in it may still be good.
        persistenceBroken_ = true;
        log::error("user defaults: cannot read " + file.error + "; changes will not be saved");
        return;
    }
    if (file.ok() && file.value.isDictionary()) {
        stored_ = file.value.dictionary();
        return;
    }
    const std::string reason = file.ok() ? std::string("the root is not a dictionary") : file.error;
    const QString path = QString::fromStdString(filePath_);
    const QString kept = corruptName(path);
    // Moving the damaged file aside frees its name for the next save. If that fails, saving is
    // turned off so the file is not overwritten.
    if (QFile::rename(path, kept)) {
        log::warning("user defaults: " + filePath_ + " is corrupt (" + reason + "); kept as "
                     + kept.toStdString() + ", starting from the registered values");
    } else {
        persistenceBroken_ = true;
        log::error("user defaults: " + filePath_ + " is corrupt (" + reason
                   + ") and cannot be renamed; changes will not be saved");
    }
}

// Call with mutex_ held. The number is taken under the same lock as the copy, so a higher sequence
// means newer contents. Inside a batch the save is only noted in savePending_.
std::optional<UserDefaults::Snapshot> UserDefaults::saveLocked()
{
    if (filePath_.empty() || persistenceBroken_)
        return std::nullopt;
    if (saveBatches_ > 0) {
        savePending_ = true;
        return std::nullopt;
    }
    return Snapshot{++changeSequence_, stored_};
}

void UserDefaults::write(std::optional<Snapshot> snapshot)
{
    if (!snapshot)
        return;
    // The file is made through Qt, and Qt takes the first thread that makes one of its objects
    // for the program's main thread: before the application object exists, the changing
    // thread writes the file itself.
    if (!QCoreApplication::instance()) {
        writeNow(std::move(*snapshot));
        return;
    }
    {
        std::lock_guard lock(pendingMutex_);
        // Threads may arrive here in another order than they took their snapshots: with 6 pending,
        // a late 5 is dropped. Nothing is lost, as each snapshot holds the whole stored layer.
        if (!pending_ || pending_->sequence < snapshot->sequence)
            pending_ = std::move(snapshot);
        // The thread starts with the first queued save, so an object that is only read has none.
        if (!writer_.joinable())
            writer_ = std::thread([this] { writerLoop(); });
    }
    pendingChanged_.notify_all();
}

void UserDefaults::writerLoop()
{
    std::unique_lock lock(pendingMutex_);
    for (;;) {
        pendingChanged_.wait(lock, [this] { return pending_ || stopping_; });
        // pending_ is tested before stopping_ counts, so a snapshot queued just before destruction
        // is still written.
        if (!pending_)
            return; // stopping, and nothing is left to write
        Snapshot snapshot = std::move(*pending_);
        pending_.reset();
        // Set before unlocking, so flush cannot see both pending_ and writing_ clear while the
        // write is still ahead.
        writing_ = true;
        lock.unlock();
        writeNow(std::move(snapshot));
        lock.lock();
        writing_ = false;
        // Wakes flush, which waits on the same condition variable as this loop.
        pendingChanged_.notify_all();
    }
}

void UserDefaults::writeNow(Snapshot snapshot)
{
    std::lock_guard lock(writeMutex_);
    // A newer snapshot written by another thread meanwhile stands.
    if (snapshot.sequence <= writtenSequence_)
        return;
    // Recorded before the outcome is known: a failed snapshot is not tried again, but the next
    // change carries all values anyway.
    writtenSequence_ = snapshot.sequence;
    const QFileInfo info(QString::fromStdString(filePath_));
    QDir().mkpath(info.absolutePath());
    const PropertyListWriteResult written = writePropertyList(PropertyList(std::move(snapshot.values)), filePath_);
    if (written.ok) {
        writeFailureLogged_ = false;
        return;
    }
    // A run of failures is logged once; a successful write arms the message again.
    if (!writeFailureLogged_) {
        writeFailureLogged_ = true;
        log::error("user defaults: cannot save: " + written.error);
    }
}

UserDefaults::SaveBatch::SaveBatch(UserDefaults& defaults) : defaults_(defaults)
{
    std::lock_guard lock(defaults_.mutex_);
    ++defaults_.saveBatches_;
}

// Two nested batches around five changes give one snapshot, made when the outer one ends. The
// count is already zero when saveLocked runs, so it returns a snapshot instead of postponing
// again, and the write happens after the lock is released.
UserDefaults::SaveBatch::~SaveBatch()
{
    std::optional<Snapshot> snapshot;
    {
        std::lock_guard lock(defaults_.mutex_);
        if (--defaults_.saveBatches_ > 0 || !defaults_.savePending_)
            return;
        defaults_.savePending_ = false;
        snapshot = defaults_.saveLocked();
    }
    defaults_.write(std::move(snapshot));
}

// Call with mutex_ held, and use the pointer only while it is held: it points into one of the two
// maps.
const PropertyList* UserDefaults::lookupLocked(std::string_view key) const
{
    if (const auto it = stored_.find(key); it != stored_.end())
        return &it->second;
    if (const auto it = registered_.find(key); it != registered_.end())
        return &it->second;
    return nullptr;
}

namespace {

std::string numberText(double value) { return numbers::shortest(value); }
std::string numberText(std::int64_t value) { return std::to_string(value); }

} // namespace

// Checks the value in effect and falls back to the registered one, or to zero without one. With
// 500 stored, 12 registered and 1 to 100 valid, the answer is 12. The fallback itself is not
// passed to valid.
template <typename T>
T UserDefaults::checkedNumber(std::string_view key, const std::function<bool(T)>& valid,
                              T (PropertyList::*read)() const) const
{
    // object takes mutex_ itself, so the value is read, and valid called, before the lock below.
    const T value = (object(key).*read)();
    const bool good = valid(value);
    std::lock_guard lock(mutex_);
    const auto logged = std::find(badNumberLogged_.begin(), badNumberLogged_.end(), key);
    if (good) {
        // Forgetting the key lets a later bad value be logged again.
        if (logged != badNumberLogged_.end())
            badNumberLogged_.erase(logged);
        return value;
    }
    const auto it = registered_.find(key);
    const T fallback = it != registered_.end() ? (it->second.*read)() : T{};
    if (logged == badNumberLogged_.end()) {
        badNumberLogged_.emplace_back(key);
        log::warning("user defaults: " + std::string(key) + " = " + numberText(value)
                     + " is out of range; using " + numberText(fallback));
    }
    return fallback;
}

double UserDefaults::checkedReal(std::string_view key, const std::function<bool(double)>& valid) const
{
    return checkedNumber<double>(key, valid, &PropertyList::real);
}

std::int64_t UserDefaults::checkedInteger(std::string_view key, const std::function<bool(std::int64_t)>& valid) const
{
    return checkedNumber<std::int64_t>(key, valid, &PropertyList::integer);
}

void UserDefaults::registerDefaults(const PropertyList::Dictionary& values)
{
    std::vector<std::string> changed;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, value] : values) {
            if (value.isNull())
                continue;
            // Compared before the insertion below, which may overwrite the very value this points
            // to.
            const PropertyList* before = lookupLocked(key);
            const bool differs = !before || !(*before == value);
            // A stored value hides the registered one, so readers see no change and observers are
            // not called.
            const bool shadowed = stored_.find(key) != stored_.end();
            registered_.insert_or_assign(key, value);
            if (differs && !shadowed)
                changed.push_back(key);
        }
    }
    notify(changed);
}

PropertyList UserDefaults::object(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    const PropertyList* value = lookupLocked(key);
    return value ? *value : PropertyList();
}

void UserDefaults::set(const std::string& key, PropertyList value)
{
    if (value.isNull()) {
        remove(key);
        return;
    }
    std::optional<Snapshot> snapshot;
    {
        std::lock_guard lock(mutex_);
        stored_.insert_or_assign(key, std::move(value));
        snapshot = saveLocked();
    }
    // Done with mutex_ released, so that an observer can read or change defaults from within its
    // call.
    write(std::move(snapshot));
    notify({key});
}

void UserDefaults::remove(const std::string& key)
{
    bool changed = false;
    std::optional<Snapshot> snapshot;
    {
        std::lock_guard lock(mutex_);
        const auto it = stored_.find(key);
        if (it == stored_.end())
            return;
        const auto registered = registered_.find(key);
        // Observers care about the value in effect: removing a stored 5 over a registered 5
        // updates the file but notifies nobody.
        changed = registered == registered_.end() || !(registered->second == it->second);
        stored_.erase(it);
        snapshot = saveLocked();
    }
    write(std::move(snapshot));
    if (changed)
        notify({key});
}

void UserDefaults::setInitialValues(PropertyList::Dictionary values)
{
    std::lock_guard lock(mutex_);
    initialValues_ = std::move(values);
}

void UserDefaults::revertToInitialValues()
{
    PropertyList::Dictionary values;
    {
        std::lock_guard lock(mutex_);
        // Copied because set takes mutex_ for each key. Stored keys without an initial value are
        // left as they are.
        values = initialValues_;
    }
    for (auto& [key, value] : values)
        set(key, value);
}

UserDefaults::ObserverToken UserDefaults::observe(std::string key, Observer observer)
{
    auto entry = std::make_shared<ObserverToken::Entry>();
    entry->key = std::move(key);
    entry->observer = std::move(observer);
    entry->list = observerList_;
    {
        std::lock_guard lock(observerList_->mutex);
        observerList_->entries.push_back(entry);
    }
    return ObserverToken(std::move(entry));
}

// Matching entries are copied under the lock and called without it, so an observer may add or
// reset tokens meanwhile. The copies keep an entry alive even if its observer resets its own
// token; one reset before its turn is skipped.
void UserDefaults::notify(const std::vector<std::string>& keys)
{
    for (const std::string& key : keys) {
        std::vector<std::shared_ptr<ObserverToken::Entry>> due;
        {
            std::lock_guard lock(observerList_->mutex);
            for (const auto& entry : observerList_->entries)
                if (entry->key == key)
                    due.push_back(entry);
        }
        for (const auto& entry : due)
            if (entry->active.load())
                entry->observer(key);
    }
}

// Returns a copy of the stored layer alone, without registered values.
PropertyList::Dictionary UserDefaults::persistentDomain() const
{
    std::lock_guard lock(mutex_);
    return stored_;
}

PropertyList::Dictionary UserDefaults::registeredDefaults() const
{
    std::lock_guard lock(mutex_);
    return registered_;
}

} // namespace platform
