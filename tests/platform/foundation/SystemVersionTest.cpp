/*
 * Checks where the product version comes from and how it is compared. FileSystemVersion reads it
 * from a plist and answers "10.15" when the file gives no usable string, and a fixed version can
 * take its place through Services::Override. dottedVersionNumbers then turns such a text into
 * numbers for atLeast.
 */
#include "platform/foundation/SystemVersion.h"

#include "platform/foundation/Services.h"
#include "platform/testing/SystemVersionTesting.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using platform::FileSystemVersion;

namespace {

// The fixtures folder as this test binary was built with (testsupport::fixturePath falls back
// to a path relative to the working folder).
std::string fixture(const std::string& relative)
{
#ifdef PROJECT_FIXTURES
    return std::string(PROJECT_FIXTURES) + "/" + relative;
#else
    return testsupport::fixturePath(relative);
#endif
}
} // namespace

TEST(SystemVersion, ReadsTheProductVersionOrAnswersTheFallback)
{
    EXPECT_EQ(FileSystemVersion(fixture("plist/SystemVersion.plist")).productVersion(), "10.13.6");

    testsupport::TempDir dir;
    EXPECT_EQ(FileSystemVersion(dir.file("missing.plist")).productVersion(), "10.15");
    // The text breaks off after the key, so there is neither a value nor closing tags, and the
    // reader must answer the fallback.
    testsupport::writeFile(dir.file("corrupt.plist"), "<plist><dict><key>ProductVersion</key>");
    EXPECT_EQ(FileSystemVersion(dir.file("corrupt.plist")).productVersion(), "10.15");
    // Well formed, but the value is an integer. It must not be turned into "11"; only a string
    // counts.
    testsupport::writeFile(dir.file("other.plist"),
                           "<plist><dict><key>ProductVersion</key><integer>11</integer></dict></plist>");
    EXPECT_EQ(FileSystemVersion(dir.file("other.plist")).productVersion(), "10.15");

    // Where the real file exists the answer depends on the machine, so the default is checked only
    // where it is absent.
    if (!QFile::exists(platform::kSystemVersionFile)) {
        EXPECT_EQ(platform::SystemVersion::makeDefault()->productVersion(), "10.15");
    }
}

TEST(SystemVersion, ATestFixesTheVersion)
{
    platform::testing::FixedSystemVersion fixed("10.9.5");
    platform::Services::Override<platform::SystemVersion> use(fixed);
    EXPECT_EQ(platform::Services::get<platform::SystemVersion>().productVersion(), "10.9.5");
}

TEST(SystemVersion, DottedNumbersCompareAsAVersion)
{
    // Numbers are compared part by part: 10.9 is below 10.10 although 9 sorts after 1 as text, and
    // 11 reads as 11.0 and passes atLeast(10, 11) because the major number decides first. A part
    // that is absent or not a number counts as 0, as in "10.x".
    const struct {
        const char* text;
        int major;
        int minor;
        bool from1010;
        bool from1011;
    } cases[] = {
        {"10.15", 10, 15, true, true},  {"10.13.6", 10, 13, true, true}, {"10.10", 10, 10, true, false},
        {"10.9.5", 10, 9, false, false}, {"11", 11, 0, true, true},       {"", 0, 0, false, false},
        {"10.x", 10, 0, false, false},
    };
    for (const auto& c : cases) {
        const auto v = platform::dottedVersionNumbers(c.text);
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.atLeast(10, 10), c.from1010) << c.text;
        EXPECT_EQ(v.atLeast(10, 11), c.from1011) << c.text;
    }
}
