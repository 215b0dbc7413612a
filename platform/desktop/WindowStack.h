#pragma once
// Keeps the program's top-level windows in the order their levels ask for. Each window has a
// level (WindowLevel); a window of a higher level is always above every window of a lower
// one, and among windows of one level the one ordered front last is on top. Every change
// (a level, an order-front, an order-out) restacks the shown windows from the bottom up and
// gives every window above the normal level the window manager's "above" state.
//
// Windows are plain top-level QWidgets; the stack does not own them and forgets a window
// when it is destroyed. A window the window manager maps (takes on the screen), and one the
// user presses, goes on top of its equals whatever the stack asked: when one of the stack's
// windows comes on the screen or is pressed, the stack restacks once more and paints the
// windows above it again; a pressed window of the normal level stays on top of that level,
// as if ordered front (above it the program's own order holds). After each restack the
// stack reads the order the window manager reports and restacks again, a bounded number of
// times, while that is not the order asked for (a manager may answer late, or map a window
// after the request). Main thread only.
#include "platform/desktop/WindowLevel.h"

#include <QPointer>
#include <QWindow>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class WindowStack {
public:
    // Sets the window's level and restacks when it is shown. A window the stack does not
    // know yet is added (at the normal level before this call).
    void setLevel(QWidget& window, WindowLevel level);
    // The window's level; normal for a window the stack does not know.
    WindowLevel level(const QWidget& window) const;

    // Shows the window (when hidden) and puts it on top of the windows of its level.
    void orderFront(QWidget& window);
    // Hides the window; it keeps its level.
    void orderOut(QWidget& window);

    // Restacks the shown windows (after windows were shown or hidden behind the stack's back).
    void restack();

    // The shown windows the stack knows, from the bottom to the top.
    std::vector<QWidget*> stackingOrder() const;

    // The program's one stack: every window whose level the program sets goes through it.
    static WindowStack& shared();

    WindowStack();
    ~WindowStack();
    WindowStack(const WindowStack&) = delete;
    WindowStack& operator=(const WindowStack&) = delete;

private:
    struct Entry {
        QPointer<QWidget> window;
        WindowLevel level = WindowLevel::Normal;
        std::uint64_t frontSequence = 0;
        QPointer<QWindow> watched; // the native window watched for coming on the screen
    };
    class MapWatcher;
    void watch(Entry& entry);
    void raisedAmongItsLevel(QWindow& window);
    void restackSoon(QWindow* raised);
    // Raises the shown windows from the bottom up, without checking.
    void raiseInOrder();
    // Checks the window manager's order checkAfterMs from now, and restacks while it is wrong,
    // at most checksPerRestack times after the last restack asked for.
    void checkSoon();
    void check();
    static constexpr int repaintAgainAfterMs = 200;
    static constexpr int checkAfterMs = 100;
    static constexpr int checksPerRestack = 20;
    Entry& entryFor(QWidget& window);
    void prune();

    std::vector<Entry> entries_;
    std::uint64_t sequence_ = 0;
    std::unique_ptr<MapWatcher> mapWatcher_;
    bool restackPending_ = false;
    int checksLeft_ = 0;
    bool checkPending_ = false;
    std::vector<QPointer<QWindow>> raisedByWindowManager_;
};

} // namespace platform
