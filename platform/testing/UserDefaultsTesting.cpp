/*
 * Creates the temporary folder before the base class, which needs the file's path at construction,
 * and keeps it until the last write is flushed.
 */
#include "platform/testing/UserDefaultsTesting.h"

#include <stdexcept>

namespace platform::testing {

TempUserDefaults::Folder::Folder()
{
    if (!dir.isValid())
        throw std::runtime_error("cannot create a temporary folder for user defaults");
}

TempUserDefaults::TempUserDefaults(const std::string& domain)
    : TempUserDefaults(std::make_shared<Folder>(), domain)
{
}

// The base is initialised before folder_, so the path is read from the parameter before it is
// moved from.
TempUserDefaults::TempUserDefaults(std::shared_ptr<Folder> folder, const std::string& domain)
    : UserDefaults(folder->dir.path().toStdString() + "/" + domain + ".plist"), folder_(std::move(folder))
{
}

TempUserDefaults::~TempUserDefaults()
{
    // Before the folder goes: a write still pending would make it again.
    flush();
}

// The returned view does not share the folder: use it while this object lives.
std::unique_ptr<UserDefaults> TempUserDefaults::reopen() const
{
    flush();
    return std::make_unique<UserDefaults>(filePath());
}

std::string TempUserDefaults::folder() const
{
    return folder_->dir.path().toStdString();
}

} // namespace platform::testing
