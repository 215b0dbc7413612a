#include "platform/foundation/UserDefaults.h"

namespace platform {
// First slice: values in memory; the file backend follows.
struct UserDefaults::ObserverList {};
struct UserDefaults::ObserverToken::Entry {};

UserDefaults::ObserverToken& UserDefaults::ObserverToken::operator=(ObserverToken&& other) noexcept
{
    entry_ = std::move(other.entry_);
    return *this;
}
void UserDefaults::ObserverToken::reset() { entry_.reset(); }

UserDefaults::UserDefaults(std::string filePath) : filePath_(std::move(filePath)) {}
UserDefaults::~UserDefaults() = default;

namespace {
std::mutex& nameMutex() { static std::mutex m; return m; }
std::string& nameSlot() { static std::string n; return n; }
}

void UserDefaults::setDomainName(std::string name) { std::lock_guard lock(nameMutex()); nameSlot() = std::move(name); }
std::string UserDefaults::domainName() { std::lock_guard lock(nameMutex()); return nameSlot(); }
std::string UserDefaults::defaultFilePath(const std::string& domain) { return domain + ".plist"; }
std::unique_ptr<UserDefaults> UserDefaults::makeDefault() { return std::make_unique<UserDefaults>(std::string()); }
void UserDefaults::registerDefaults(const PropertyList::Dictionary& values)
{
    std::lock_guard lock(mutex_);
    for (const auto& [k, v] : values)
        registered_.insert_or_assign(k, v);
}
PropertyList UserDefaults::object(std::string_view key) const
{
    std::lock_guard lock(mutex_);
    const PropertyList* p = lookupLocked(key);
    return p ? *p : PropertyList();
}
const PropertyList* UserDefaults::lookupLocked(std::string_view key) const
{
    if (auto it = stored_.find(key); it != stored_.end()) return &it->second;
    if (auto it = registered_.find(key); it != registered_.end()) return &it->second;
    return nullptr;
}
void UserDefaults::set(const std::string& key, PropertyList value)
{
    std::lock_guard lock(mutex_);
    if (value.isNull()) stored_.erase(key); else stored_.insert_or_assign(key, std::move(value));
}
void UserDefaults::remove(const std::string& key) { set(key, PropertyList()); }
void UserDefaults::setInitialValues(PropertyList::Dictionary values) { std::lock_guard lock(mutex_); initialValues_ = std::move(values); }
void UserDefaults::revertToInitialValues()
{
    PropertyList::Dictionary values;
    { std::lock_guard lock(mutex_); values = initialValues_; }
    for (auto& [k, v] : values) set(k, v);
}
UserDefaults::ObserverToken UserDefaults::observe(std::string, Observer) { return ObserverToken(); }
PropertyList::Dictionary UserDefaults::persistentDomain() const { std::lock_guard lock(mutex_); return stored_; }
PropertyList::Dictionary UserDefaults::registeredDefaults() const { std::lock_guard lock(mutex_); return registered_; }
void UserDefaults::loadLocked() const {}
void UserDefaults::saveLocked() {}
void UserDefaults::notify(const std::vector<std::string>&) {}
} // namespace platform
