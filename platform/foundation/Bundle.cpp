#include "platform/foundation/Bundle.h"

namespace platform {
// First slice: folders given; lookup by path. The full search order follows.
Bundle::Bundle(std::string resourcePath, std::string writableDataPath)
    : resourcePath_(std::move(resourcePath)), writableDataPath_(std::move(writableDataPath)) {}
Bundle::~Bundle() = default;
namespace {
std::mutex& nameMutex() { static std::mutex m; return m; }
std::string& nameSlot() { static std::string n; return n; }
}
void Bundle::setProgramName(std::string name) { std::lock_guard lock(nameMutex()); nameSlot() = std::move(name); }
std::string Bundle::programName() { std::lock_guard lock(nameMutex()); return nameSlot(); }
std::string Bundle::defaultResourcePath(const std::string&) { return {}; }
std::string Bundle::defaultWritableDataPath(const std::string&) { return {}; }
std::unique_ptr<Bundle> Bundle::makeDefault() { return std::make_unique<Bundle>(std::string(), std::string()); }
std::string Bundle::pathForResource(const std::string&, const std::string&, const std::string&) const { return {}; }
std::string Bundle::writablePathForResource(const std::string&, const std::string&, const std::string&) const { return {}; }
std::string Bundle::pathForReadingResource(const std::string&, const std::string&, const std::string&) const { return {}; }
PropertyList::Dictionary Bundle::stringTable(const std::string&, const std::string&) const { return {}; }
std::string Bundle::localizedString(const std::string& key, const std::string&, const std::string&) const { return key; }
const PropertyList::Dictionary& Bundle::tableLocked(const std::string&, const std::string&) const { static const PropertyList::Dictionary e; return e; }
} // namespace platform
