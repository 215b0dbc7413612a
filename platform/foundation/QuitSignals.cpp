/*
 * Turns two signals into ordinary callbacks by way of a pipe. The constructor makes the pipe,
 * watches its read end from the event loop and then puts the handler in place; the destructor
 * takes this down with the handler first. Handler and object share just the atomic write
 * descriptor. When no pipe can be made, nothing is installed and the signals keep the effect they
 * had.
 */
#include "platform/foundation/QuitSignals.h"

#include "platform/foundation/Log.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The write end of the live object's pipe; -1 when none lives. Read by the handler only.
std::atomic<int> signalPipe{-1};

extern "C" void writeSignalByte(int signal)
{
    // write() may set errno, and the code this handler interrupted may be about to read its own
    // value.
    const int saved = errno;
    const int fd = signalPipe.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signal);
        // A full pipe already holds a request: nothing is lost by dropping this one.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

// Entry i belongs to previous[i] in Impl, so both arrays need the same length.
constexpr int kSignals[] = {SIGTERM, SIGINT};

} // namespace

struct QuitSignals::Impl {
    std::function<void(int)> onQuit;
    int fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;
    struct sigaction previous[2]{};
    bool installed = false;
};

QuitSignals::QuitSignals(std::function<void(int signal)> onQuit) : impl_(std::make_unique<Impl>())
{
    impl_->onQuit = std::move(onQuit);
    if (::pipe2(impl_->fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        log::warning("SIGTERM and SIGINT end the program at once: no pipe for their handler ("
                     + std::to_string(errno) + ").");
        return;
    }
    impl_->notifier = std::make_unique<QSocketNotifier>(impl_->fds[0], QSocketNotifier::Read);
    Impl* impl = impl_.get();
    QObject::connect(impl_->notifier.get(), &QSocketNotifier::activated, impl_->notifier.get(), [impl] {
        unsigned char byte = 0;
        // The read end is non-blocking, so an emptied pipe gives -1 and ends the loop; SIGTERM
        // then SIGINT make onQuit(15) and onQuit(2) in one pass.
        while (::read(impl->fds[0], &byte, 1) == 1)
            if (impl->onQuit)
                impl->onQuit(byte);
    });
    // Set before the handlers go in, so the first signal already finds a descriptor.
    signalPipe = impl_->fds[1];
    struct sigaction action{};
    action.sa_handler = writeSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        ::sigaction(kSignals[i], &action, &impl_->previous[i]);
    impl_->installed = true;
}

QuitSignals::~QuitSignals()
{
    // The handlers go back before the pipe closes, or a late signal could write into a descriptor
    // number that is in use again for something else.
    if (impl_->installed)
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &impl_->previous[i], nullptr);
    signalPipe = -1;
    impl_->notifier.reset();
    for (int fd : impl_->fds)
        if (fd >= 0)
            ::close(fd);
}

bool QuitSignals::installed() const { return impl_->installed; }

const char* QuitSignals::name(int signal)
{
    switch (signal) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    default: return "other";
    }
}

} // namespace platform
