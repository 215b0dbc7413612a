#pragma once
// The part of every DesktopWindows backend that remembers each window's hints and applies
// them again after every show, once the window is exposed (mapped and managed).
#include "platform/desktop/DesktopWindows.h"

#include <QPointer>
#include <QWindow>

#include <array>
#include <map>
#include <memory>

namespace platform {

class WindowHintKeeper : public DesktopWindows {
public:
    ~WindowHintKeeper() override;

    void setHint(QWindow& window, WindowHint hint, bool on) final;
    bool hint(const QWindow& window, WindowHint hint) const final;

protected:
    WindowHintKeeper();

    // Applies one hint to a window that is visible. Called for every hint that was ever set
    // on the window, each time the window has been shown and exposed again.
    virtual void applyHint(QWindow& window, WindowHint hint, bool on) = 0;
    // Whether the hint is a property of the window that can be given before the window is
    // shown (the window manager then reads it when it first manages the window).
    virtual bool appliesToHiddenWindows(WindowHint) const { return false; }

private:
    static constexpr std::size_t hintCount = 5;
    struct Entry {
        QPointer<QWindow> window;
        std::array<bool, hintCount> set{};    // the hint was given at least once
        std::array<bool, hintCount> wanted{}; // its last value
        bool reapplyPending = false;          // shown, not yet exposed since
    };
    class Watcher;
    friend class Watcher;

    void shown(QWindow* window);
    void exposed(QWindow* window);
    void forget(QObject* window);
    void applyAll(Entry& entry);

    std::map<const QObject*, Entry> entries_;
    std::unique_ptr<Watcher> watcher_;
};

} // namespace platform
