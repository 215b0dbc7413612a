#include "annotation/model/ZQPathUtilities.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/statvfs.h>

using namespace quillray;

TEST(ZQPathUtilities, UniquePathNumbersPastTakenNames)
{
    testsupport::TempDir dir;
    const std::string folder = dir.path();
    EXPECT_EQ(ZQUniquePathInFolder(folder, "Page", "png"), folder + "/Page.png");
    testsupport::writeFile(folder + "/Page.png", "x");
    EXPECT_EQ(ZQUniquePathInFolder(folder, "Page", "png"), folder + "/Page1.png");
    testsupport::writeFile(folder + "/Page1.png", "x");
    EXPECT_EQ(ZQUniquePathInFolder(folder, "Page", "png"), folder + "/Page2.png");
    EXPECT_EQ(ZQUniquePathInFolder(folder + "/", "Other", "png"), folder + "/Other.png");
}

TEST(ZQPathUtilities, FreeKilobytesAreTheFileSystemsFigure)
{
    testsupport::TempDir dir;
    struct statvfs info {};
    ASSERT_EQ(::statvfs(dir.path().c_str(), &info), 0);
    const std::uint64_t expected = std::uint64_t(info.f_bsize / 1024) * info.f_bavail;
    // Another process may write between the two calls: allow a little drift.
    const std::uint64_t kib = ZQFreeKilobytesAtPath(dir.path());
    EXPECT_GT(kib, 0u);
    EXPECT_LE((kib > expected ? kib - expected : expected - kib), 64u * 1024u);
    EXPECT_EQ(ZQFreeKilobytesAtPath(dir.path() + "/missing/deeper"), 0u);
    EXPECT_EQ(ZQFreeKilobytesAtPath(""), 0u);
}
