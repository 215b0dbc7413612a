#pragma once
// Reading a file by its path when the path comes from outside the program (user defaults,
// pictures the user picks, tables in the data folder): only a regular file is read, and only
// up to a bound that fits its kind. A FIFO, a device, a socket or a folder, also behind a
// link, is refused without waiting on it: opening is non-blocking and the kind is taken from
// the opened descriptor, so a path swapped meanwhile is caught as well.
#include <cstddef>
#include <string>

namespace platform {

struct RegularFileRead {
    enum class Status { Ok, NotFound, NotRegular, TooLarge, Unreadable };
    Status status = Status::Unreadable;
    std::string bytes;
    std::string error; // "<path>: <why>" unless ok
    bool ok() const { return status == Status::Ok; }
};

// The whole file, when it is regular and holds at most maximumBytes.
RegularFileRead readRegularFile(const std::string& path, std::size_t maximumBytes);

// The first `count` bytes of a regular file of any size (fewer when it is shorter).
RegularFileRead readRegularFileHead(const std::string& path, std::size_t count);

} // namespace platform
