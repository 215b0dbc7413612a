#pragma once
// Paths that a reader by path must refuse without waiting: a FIFO (which would block the
// opening until a writer comes) and a link to the zero device (which never ends), beside a
// small regular file and a folder.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

struct UnendingFiles {
    UnendingFiles()
    {
        writeFile(regular(), "0123456789");
        EXPECT_EQ(::mkfifo(fifo().c_str(), 0600), 0);
        EXPECT_EQ(::symlink("/dev/zero", zeroLink().c_str()), 0);
        EXPECT_EQ(::mkdir(folder().c_str(), 0700), 0);
    }
    std::string regular() const { return dir.file("ten.txt"); }
    std::string fifo() const { return dir.file("fifo"); }
    std::string zeroLink() const { return dir.file("zero"); }
    std::string folder() const { return dir.file("folder"); }
    TempDir dir;
};

} // namespace testsupport
