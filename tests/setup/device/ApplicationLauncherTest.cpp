// The installed application's path and the process-table scan of the relaunch, and the grey
// image helper.
#include "setup/device/ApplicationLauncher.h"
#include "setup/device/EventGeneratorVQ3.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>

namespace {

// The environment variable takes precedence, so it is set first to a path whose folder could not
// come from anywhere else. With it unset, just the file name is compared and the folder is left
// open.
TEST(ApplicationLauncher, FindsTheConfiguredExecutableAndSeesThisProcessRunningItsOwn)
{
    tessivane::ApplicationLauncher launcher;
    ::setenv("TESSIVANE_INSTALLED_APP", "/opt/elsewhere/Tessivane", 1);
    EXPECT_EQ(launcher.installedApplicationPath("Tessivane"), "/opt/elsewhere/Tessivane");
    ::unsetenv("TESSIVANE_INSTALLED_APP");
    EXPECT_EQ(std::filesystem::path(launcher.installedApplicationPath("Tessivane")).filename(), "Tessivane");

    testsupport::TempDir dir;
    const std::string plain = dir.file("plain");
    testsupport::writeFile(plain, "not a program");
    // Being present on disk is not enough: a text file, a missing path and a folder must each
    // count as not installed.
    EXPECT_FALSE(launcher.isInstalled(plain));
    EXPECT_FALSE(launcher.isInstalled(dir.file("missing")));
    EXPECT_FALSE(launcher.isInstalled(dir.path()));

    // This test binary runs, so its own path counts as running; a copy elsewhere does not.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_TRUE(launcher.isInstalled(self));
    // At least one, not exactly one, because another run of the same test binary may be in the
    // process table.
    EXPECT_GE(launcher.runningInstances(self), 1);
    EXPECT_EQ(launcher.runningInstances(plain), 0);
}

TEST(ImageWithZanHidBytes, EveryPixelIsItsGreyByteFullyOpaque)
{
    const std::uint8_t bytes[6] = {0, 10, 20, 200, 250, 255};
    const QImage image = tessivane::EventGeneratorVQ3::imageWithZanHIDBytes(bytes, 3, 2);
    ASSERT_EQ(image.size(), QSize(3, 2));
    // The source rows are packed without padding, so pixel (0, 1) is bytes[3] = 200. A width of 3
    // would expose a copy that assumes rows padded to four bytes.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const int g = bytes[y * 3 + x];
            EXPECT_EQ(image.pixelColor(x, y), QColor(g, g, g, 255)) << x << "," << y;
        }
    // Null bytes or a zero width must give a null QImage, which callers can test with isNull().
    EXPECT_TRUE(tessivane::EventGeneratorVQ3::imageWithZanHIDBytes(nullptr, 3, 2).isNull());
    EXPECT_TRUE(tessivane::EventGeneratorVQ3::imageWithZanHIDBytes(bytes, 0, 2).isNull());
}

} // namespace
