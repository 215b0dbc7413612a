#pragma once
// SIGTERM and SIGINT as a request to quit: while a QuitSignals lives, either signal runs
// `onQuit` on the thread that made it (the main thread), from its event loop. The handler
// itself only writes one byte into a pipe; a QSocketNotifier on the other end calls `onQuit`,
// so whatever the program does to end runs outside the signal handler. The handlers that were
// in place come back when the object goes. One object at a time.
#include <functional>
#include <memory>

namespace platform {

class QuitSignals {
public:
    // `onQuit` gets the signal's number; it runs once per signal that arrives.
    explicit QuitSignals(std::function<void(int signal)> onQuit);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Whether the handlers are in place (the pipe could be made).
    bool installed() const;
    // "SIGTERM", "SIGINT", or the number as text for another signal.
    static const char* name(int signal);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
