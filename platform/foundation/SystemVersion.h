#pragma once
// The product version of the system, as read from the system version file. Where that file
// does not exist (it does not on Linux) the answer is "10.15", so that every "10.10 and later"
// and "10.11 and later" branch is taken.
//
// Reached as Services::get<SystemVersion>(); tests install a fixed version
// (platform/testing/SystemVersionTesting.h).
#include <memory>
#include <string>
#include <string_view>

namespace platform {

inline constexpr const char* kSystemVersionFile = "/System/Library/CoreServices/SystemVersion.plist";
inline constexpr const char* kFallbackProductVersion = "10.15";

class SystemVersion {
public:
    virtual ~SystemVersion() = default;
    // The "ProductVersion" text, e.g. "10.13.6".
    virtual std::string productVersion() const = 0;

    static std::unique_ptr<SystemVersion> makeDefault();
};

// Reads "ProductVersion" from a property-list file at each call; a missing or unreadable file,
// or one without a "ProductVersion" text, answers kFallbackProductVersion.
class FileSystemVersion final : public SystemVersion {
public:
    explicit FileSystemVersion(std::string path = kSystemVersionFile);
    std::string productVersion() const override;

private:
    std::string path_;
};

// Major and minor of a dotted version text: the integer values of its first and second
// dot-separated components, 0 for a component that is absent ("10.13.6" -> 10, 13; "11" -> 11, 0).
struct VersionNumbers {
    int major = 0;
    int minor = 0;
    // Compared as a version: major first, then minor.
    bool atLeast(int wantMajor, int wantMinor) const
    {
        return major > wantMajor || (major == wantMajor && minor >= wantMinor);
    }
};
VersionNumbers dottedVersionNumbers(std::string_view version);

} // namespace platform
