/*
 * Reads a file into memory under a byte limit and returns failures as a status with a message.
 * Both public functions run the same steps: open, check the kind on the descriptor, size the
 * buffer from the reported length, and read to the end or the limit. They differ in one flag,
 * which decides whether a byte past the limit is an error or is left unread.
 */
#include "platform/foundation/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Owns one descriptor and closes it on each of the early returns below. A negative value from a
// failed open is held but not closed; copying is off, since two owners would close the same number
// twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

RegularFileRead failed(RegularFileRead::Status status, const std::string& path, const std::string& why)
{
    RegularFileRead result;
    result.status = status;
    result.error = path + ": " + why;
    return result;
}

std::string kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// Reads up to `limit` bytes; with `refuseMore`, one byte beyond the limit makes it too large.
RegularFileRead readBounded(const std::string& path, std::size_t limit, bool refuseMore)
{
    using Status = RegularFileRead::Status;
    if (path.empty())
        return failed(Status::NotFound, path, "no file named");
    // O_NOCTTY keeps a terminal named by the path from becoming the controlling one.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        // Kept at once, since building the message strings may change errno.
        const int error = errno;
        return failed(error == ENOENT || error == ENOTDIR ? Status::NotFound : Status::Unreadable, path,
                      error == ENOENT ? std::string("no such file") : std::strerror(error));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return failed(Status::Unreadable, path, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return failed(Status::NotRegular, path, "is " + kindOf(info.st_mode) + ", not a regular file");
    const std::string tooLarge = "larger than " + std::to_string(limit) + " bytes";
    // Refuses by the reported size before any buffer is made; the count after the loop repeats the
    // test on what was really read. With a limit of 100, 100 bytes pass and 101 do not.
    if (refuseMore && static_cast<std::uintmax_t>(info.st_size) > limit)
        return failed(Status::TooLarge, path, tooLarge);
    // Blocking reads from here on (a regular file never waits, but the flag is the file's).
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

    RegularFileRead result;
    const std::size_t wanted = refuseMore ? limit + 1 : limit;
    // The spare byte lets the last read return 0 without growing the buffer: 40 bytes under a
    // limit of 100 get a buffer of 41.
    result.bytes.resize(std::min<std::uintmax_t>(wanted, static_cast<std::uintmax_t>(info.st_size) + 1));
    std::size_t have = 0;
    while (have < wanted) {
        // Reached when the file holds more than it reported. A reported size of 0 starts with 1
        // byte and grows to 4098, or to `wanted` if that is less.
        if (have == result.bytes.size())
            result.bytes.resize(std::min(wanted, result.bytes.size() * 2 + 4096));
        const ssize_t got = ::read(fd.get(), result.bytes.data() + have, result.bytes.size() - have);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failed(Status::Unreadable, path, std::strerror(errno));
        }
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    result.bytes.resize(have);
    // A file that grew while it was read.
    if (refuseMore && have > limit)
        return failed(Status::TooLarge, path, tooLarge);
    result.status = Status::Ok;
    return result;
}

} // namespace

RegularFileRead readRegularFile(const std::string& path, std::size_t maximumBytes)
{
    return readBounded(path, maximumBytes, true);
}

RegularFileRead readRegularFileHead(const std::string& path, std::size_t count)
{
    return readBounded(path, count, false);
}

} // namespace platform
