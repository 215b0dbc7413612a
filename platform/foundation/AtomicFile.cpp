#include "platform/foundation/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string describe(int error) { return std::strerror(error); }

// The file a write to `path` replaces: the target of a symbolic link, else `path` itself.
std::string resolvedTarget(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_symlink(path, error))
        return path;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    if (error)
        return path;
    if (target.is_absolute())
        return target.string();
    return (std::filesystem::path(path).parent_path() / target).string();
}

std::string folderOf(const std::string& path)
{
    const std::string parent = std::filesystem::path(path).parent_path().string();
    return parent.empty() ? std::string(".") : parent;
}

const std::string kTemporaryMark = ".tmp-";

// Removes the temporary files "<target>.tmp-<pid>-..." whose process no longer runs: a write
// that was killed before it could clean up. Another running process's files are its own.
void removeStaleTemporaries(const std::string& target)
{
    const std::filesystem::path targetPath(target);
    const std::string prefix = targetPath.filename().string() + kTemporaryMark;
    std::error_code error;
    std::filesystem::directory_iterator entries(folderOf(target), error);
    if (error)
        return;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        long pid = 0;
        const auto [end, failure] = std::from_chars(first, last, pid);
        if (failure != std::errc() || end == first || end == last || *end != '-' || pid <= 0)
            continue;
        if (pid == static_cast<long>(::getpid()))
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored))
            std::filesystem::remove(entry.path(), ignored);
    }
}

// Opens a new temporary file beside `target`, created with mode 0666 so that the umask applies.
int openTemporary(const std::string& target, std::string& name, int& error)
{
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + kTemporaryMark + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-"
               + std::to_string(random() % 1000000u);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST) {
            error = errno;
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}

bool writeAll(int fd, std::string_view bytes, int& error)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

void ignoreFileSizeSignal()
{
    // Looked at on every call, not once: whoever set the signal back to its default since
    // (a library, a forked child) would otherwise have the next write end the process.
    struct sigaction current{};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL
        && !(current.sa_flags & SA_SIGINFO))
        std::signal(SIGXFSZ, SIG_IGN);
}

FileWriteResult writeFileAtomically(const std::string& path, std::string_view bytes)
{
    if (path.empty())
        return {"no file to write to"};
    ignoreFileSizeSignal();
    const std::string target = resolvedTarget(path);
    const auto failed = [&](const std::string& why) { return FileWriteResult{"cannot write " + path + ": " + why}; };
    removeStaleTemporaries(target);

    std::string temporary;
    int error = 0;
    const int fd = openTemporary(target, temporary, error);
    if (fd < 0)
        return failed(describe(error));

    bool good = true;
    struct stat old{};
    if (::stat(target.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) {
        error = errno;
        good = false;
    }
    good = good && writeAll(fd, bytes, error);
    if (good && ::fsync(fd) != 0) {
        error = errno;
        good = false;
    }
    if (::close(fd) != 0 && good) {
        error = errno;
        good = false;
    }
    if (good && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = errno;
        good = false;
    }
    if (!good) {
        ::unlink(temporary.c_str());
        return failed(describe(error));
    }
    // The rename is durable once the folder is synced; a folder that cannot be opened or synced
    // does not undo a write that is already in place.
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

} // namespace platform
