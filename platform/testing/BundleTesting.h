#pragma once
// A bundle whose resource and writable data folders are fresh temporary folders.
#include "platform/foundation/Bundle.h"

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace platform::testing {

class TempBundle final : public Bundle {
public:
    TempBundle();
    // Writes a file into the resource folder ("icon/Tessivane/VQ.plist"), making its folders.
    std::string addResource(const std::string& relativePath, const std::string& contents) const;
    // Writes a property list into the resource folder.
    std::string addPropertyList(const std::string& relativePath, const PropertyList& value) const;
    // Writes a file into the writable data folder.
    std::string addWritableFile(const std::string& relativePath, const std::string& contents) const;

private:
    struct Folders {
        Folders();
        QTemporaryDir resources;
        QTemporaryDir data;
    };
    explicit TempBundle(std::shared_ptr<Folders> folders);
    std::shared_ptr<Folders> folders_;
};

} // namespace platform::testing
