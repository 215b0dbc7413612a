// The debug folder: the user's alone, and a debug picture that cannot be written is logged.
#include "setup/calibration/DebugImages.h"

#include "platform/foundation/Services.h"
#include "platform/testing/BundleTesting.h"
#include "platform/testing/FakeImageFileWriter.h"
#include "platform/testing/TestingBackends.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tessivane::calib {
namespace {

namespace fs = std::filesystem;

// Checks where debug pictures go, who may open their folder and what is logged when writing fails.
// The fixture replaces the bundle, the picture writer and the log with test doubles, and the tests
// then inspect the folder on disk, the recorded writes and the captured lines.
struct DebugFolderFixture {
    platform::testing::TempBundle bundle;
    // Each double is declared before its override, so the override is undone before the double is
    // destroyed.
    platform::Services::Override<platform::Bundle> useBundle{bundle};
    platform::testing::FakeImageFileWriter pictures;
    platform::Services::Override<platform::ImageFileWriter> usePictures{pictures};
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog{log};

    fs::path folder() const { return fs::path(bundle.writableDataPath()) / "message"; }
    // The mask keeps the set-id and sticky bits as well, so equality with owner_all means exactly
    // 0700.
    fs::perms mode() const { return fs::status(folder()).permissions() & fs::perms::mask; }
};

QImage picture()
{
    QImage image(8, 4, QImage::Format_RGB32);
    // A new QImage has uninitialised pixels.
    image.fill(Qt::gray);
    return image;
}

TEST(DebugImages, TheDebugFolderIsTheUsersAlone)
{
    DebugFolderFixture f;
    writeDebugImage("ROI.tiff", picture());
    ASSERT_EQ(f.pictures.writes().size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(f.folder() / "ROI.tiff"));
    EXPECT_EQ(f.mode(), fs::perms::owner_all);

    // A folder an earlier run left open to others is made private again.
    fs::permissions(f.folder(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                    | fs::perms::others_read | fs::perms::others_exec);
    // The folder is now 0755, and asking for a path alone, with no picture written, must bring it
    // back to 0700.
    EXPECT_EQ(debugFilePath("ZAN_25p calibration.csv"), (f.folder() / "ZAN_25p calibration.csv").string());
    EXPECT_EQ(f.mode(), fs::perms::owner_all);
}

TEST(DebugImages, APictureThatCannotBeWrittenIsLogged)
{
    DebugFolderFixture f;
    f.pictures.setFailure("No space left on device");
    writeDebugImage("AC1.tiff", picture());
    // The fake counts the failed attempt as a write.
    ASSERT_EQ(f.pictures.writes().size(), 1u);
    EXPECT_TRUE(f.log.contains("Debug picture: " + (f.folder() / "AC1.tiff").string()
                               + " cannot be written: No space left on device"));

    // A null picture is no debug picture: nothing is written or logged.
    const auto lines = f.log.lines().size();
    // The failure is still set, so an attempted write would show up as an extra log line.
    writeDebugImage("AC2.tiff", QImage());
    EXPECT_EQ(f.pictures.writes().size(), 1u);
    EXPECT_EQ(f.log.lines().size(), lines);
}

} // namespace
} // namespace tessivane::calib
