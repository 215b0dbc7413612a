#pragma once
// User defaults kept in a temporary folder that is removed with the object.
#include "platform/foundation/UserDefaults.h"

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace platform::testing {

class TempUserDefaults final : public UserDefaults {
public:
    // The file "<temporary folder>/<domain>.plist".
    explicit TempUserDefaults(const std::string& domain = "Test");
    ~TempUserDefaults() override;
    // A second view of the same file, as the next run of the program would see it, once the
    // changes made so far are written.
    std::unique_ptr<UserDefaults> reopen() const;
    std::string folder() const;

private:
    struct Folder {
        Folder();
        QTemporaryDir dir;
    };
    TempUserDefaults(std::shared_ptr<Folder> folder, const std::string& domain);
    std::shared_ptr<Folder> folder_;
};

} // namespace platform::testing
