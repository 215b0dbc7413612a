// Reading files by path: only regular files, only up to a bound, never waiting on a FIFO.
#include "platform/foundation/RegularFile.h"

#include "tests/support/UnendingFiles.h"

#include <gtest/gtest.h>

using platform::RegularFileRead;
using platform::readRegularFile;
using platform::readRegularFileHead;
using Status = RegularFileRead::Status;


// Each refusal must come from the kind or size of the file, before any attempt to read it to its
// end: the zero device has no end, and a FIFO without a writer would block.
TEST(RegularFile, ReadsOnlyRegularFilesUpToTheirBound)
{
    testsupport::UnendingFiles files;
    // The regular file holds ten bytes, so a bound of 10 is just met and one of 9 is exceeded. A
    // refused read must carry no bytes.
    const struct {
        const char* name;
        std::string path;
        std::size_t bound;
        Status status;
        std::string bytes;
        std::string why;
    } cases[] = {
        {"whole file", files.regular(), 10, Status::Ok, "0123456789", ""},
        {"one byte over the bound", files.regular(), 9, Status::TooLarge, "", "larger than 9 bytes"},
        {"missing", files.dir.file("none"), 10, Status::NotFound, "", "no such file"},
        {"FIFO", files.fifo(), 10, Status::NotRegular, "", "a FIFO"},
        {"link to the zero device", files.zeroLink(), 10, Status::NotRegular, "", "a device"},
        {"folder", files.folder(), 10, Status::NotRegular, "", "a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RegularFileRead read = readRegularFile(c.path, c.bound);
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.bytes, c.bytes);
        if (c.status != Status::Ok) {
            // Searching backwards from position 0 matches only at the start, so the message has to
            // begin with the path.
            EXPECT_EQ(read.error.rfind(c.path + ": ", 0), 0u) << read.error;
            EXPECT_NE(read.error.find(c.why), std::string::npos) << read.error;
        }
    }
}

TEST(RegularFile, TheHeadOfAFileIsReadWhateverItsSize)
{
    testsupport::UnendingFiles files;
    // Here the bound cuts the result instead of refusing the file: 4 gives the first four bytes,
    // and 64 gives all ten.
    EXPECT_EQ(readRegularFileHead(files.regular(), 4).bytes, "0123");
    EXPECT_EQ(readRegularFileHead(files.regular(), 64).bytes, "0123456789");
    EXPECT_EQ(readRegularFileHead(files.fifo(), 4).status, Status::NotRegular);
    EXPECT_EQ(readRegularFileHead(files.zeroLink(), 4).status, Status::NotRegular);
}
