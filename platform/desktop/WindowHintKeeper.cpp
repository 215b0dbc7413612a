/*
 * Stores the hints per window and passes them to the backend's applyHint. A hint for a visible
 * window is applied at once; a show marks the entry, and the next event that finds the window
 * exposed applies the stored hints again. The watcher delivers both events, and the window's
 * destroyed signal drops its entry.
 */
#include "platform/desktop/WindowHintKeeper.h"

#include <QEvent>

namespace platform {

class WindowHintKeeper::Watcher final : public QObject {
public:
    explicit Watcher(WindowHintKeeper& keeper) : keeper_(keeper) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            if (event->type() == QEvent::Show)
                keeper_.shown(window);
            else if (event->type() == QEvent::Expose)
                keeper_.exposed(window);
        }
        // False lets the event go on to the window itself.
        return false;
    }

private:
    WindowHintKeeper& keeper_;
};

WindowHintKeeper::WindowHintKeeper() : watcher_(std::make_unique<Watcher>(*this)) {}

WindowHintKeeper::~WindowHintKeeper()
{
    for (auto& [key, entry] : entries_)
        if (entry.window) {
            entry.window->removeEventFilter(watcher_.get());
            QObject::disconnect(entry.window, nullptr, watcher_.get(), nullptr);
        }
}

void WindowHintKeeper::setHint(QWindow& window, WindowHint hint, bool on)
{
    auto [it, inserted] = entries_.try_emplace(&window);
    Entry& entry = it->second;
    // Only the first hint installs the filter and the connection, so later ones do not add
    // duplicates.
    if (inserted) {
        entry.window = &window;
        window.installEventFilter(watcher_.get());
        QObject::connect(&window, &QObject::destroyed, watcher_.get(), [this](QObject* gone) { forget(gone); });
    }
    const auto index = static_cast<std::size_t>(hint);
    entry.set[index] = true;
    entry.wanted[index] = on;
    if (window.isVisible() || (window.handle() && appliesToHiddenWindows(hint)))
        applyHint(window, hint, on);
}

bool WindowHintKeeper::hint(const QWindow& window, WindowHint hint) const
{
    const auto it = entries_.find(&window);
    return it != entries_.end() && it->second.wanted[static_cast<std::size_t>(hint)];
}

void WindowHintKeeper::shown(QWindow* window)
{
    const auto it = entries_.find(window);
    if (it != entries_.end())
        it->second.reapplyPending = true;
}

void WindowHintKeeper::exposed(QWindow* window)
{
    const auto it = entries_.find(window);
    // Expose events also come when a window is covered or hidden, and repeatedly while it is
    // shown; these tests let one through per show.
    if (it == entries_.end() || !it->second.reapplyPending || !window->isExposed())
        return;
    // Cleared first, so a new show caused by applyHint keeps its own mark.
    it->second.reapplyPending = false;
    applyAll(it->second);
}

void WindowHintKeeper::applyAll(Entry& entry)
{
    if (!entry.window)
        return;
    // A hint that was never given is skipped rather than applied as false.
    for (std::size_t i = 0; i < hintCount; ++i)
        if (entry.set[i])
            applyHint(*entry.window, static_cast<WindowHint>(i), entry.wanted[i]);
}

// The address serves only as a key here, as the QWindow part is already destroyed; a later window
// at the same address starts without hints.
void WindowHintKeeper::forget(QObject* window) { entries_.erase(window); }

} // namespace platform
