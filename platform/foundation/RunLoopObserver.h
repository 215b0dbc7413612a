#pragma once
// Calls a function each time the calling thread's event loop is about to wait for events
// (QAbstractEventDispatcher::aboutToBlock), nested loops included. The owner of an
// UndoManager wires it to UndoManager::runLoopWillBlock; tests call that directly.
#include <functional>
#include <memory>

namespace platform {

class RunLoopObserver {
public:
    // Observes the event loop of the calling thread. Without an event dispatcher on this
    // thread nothing is ever called (logged as a warning).
    explicit RunLoopObserver(std::function<void()> aboutToBlock);
    ~RunLoopObserver();
    RunLoopObserver(const RunLoopObserver&) = delete;
    RunLoopObserver& operator=(const RunLoopObserver&) = delete;

    bool isAttached() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform
