/*
 * Finds the product version of the running system and splits version texts into numbers. The text
 * comes from a property-list file, with a fixed text standing in when none is found there.
 */
#include "platform/foundation/SystemVersion.h"

#include "platform/foundation/PropertyList.h"

namespace platform {

std::unique_ptr<SystemVersion> SystemVersion::makeDefault()
{
    return std::make_unique<FileSystemVersion>();
}

FileSystemVersion::FileSystemVersion(std::string path) : path_(std::move(path)) {}

std::string FileSystemVersion::productVersion() const
{
    const PropertyListReadResult file = readPropertyList(path_);
    const std::string& version = file.value.string("ProductVersion");
    return version.empty() ? std::string(kFallbackProductVersion) : version;
}

VersionNumbers dottedVersionNumbers(std::string_view version)
{
    VersionNumbers numbers;
    // With no dot, substr(0, npos) takes the whole text; "10.13.6" leaves "13.6", cut again to 13.
    const std::size_t dot = version.find('.');
    numbers.major = leadingIntegerValue(version.substr(0, dot));
    if (dot != std::string_view::npos) {
        std::string_view rest = version.substr(dot + 1);
        numbers.minor = leadingIntegerValue(rest.substr(0, rest.find('.')));
    }
    return numbers;
}

} // namespace platform
