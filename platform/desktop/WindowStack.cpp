#include "platform/desktop/WindowStack.h"

#include "platform/desktop/DesktopWindows.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Services.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace platform {

// Sees the native windows of the stack come on the screen or be pressed. Until the window
// manager has mapped a window, what the stack asked of it may be lost, and the manager puts a
// window it maps, or one the user presses, on top of its equals: so each time the stack
// restacks once more, and the windows above that one are painted again (without a
// compositing manager what they showed was drawn over, and the window system's request to
// repaint it does not always come).
class WindowStack::MapWatcher : public QObject {
public:
    explicit MapWatcher(WindowStack& stack) : stack_(stack) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QWindow*>(watched);
        if (window && event->type() == QEvent::Expose) {
            const bool wasOnScreen = window->property(onScreenProperty).toBool();
            const bool onScreen = window->isExposed();
            if (onScreen != wasOnScreen)
                window->setProperty(onScreenProperty, onScreen);
            if (onScreen && !wasOnScreen)
                stack_.restackSoon(window);
        } else if (window && event->type() == QEvent::MouseButtonPress) {
            // The manager's raise of an ordinary window stands, as an order-front would.
            stack_.raisedAmongItsLevel(*window);
            stack_.restackSoon(window);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static constexpr const char* onScreenProperty = "platformWindowStackOnScreen";
    WindowStack& stack_;
};

WindowStack::WindowStack() : mapWatcher_(std::make_unique<MapWatcher>(*this)) {}

WindowStack::~WindowStack() = default;

WindowStack& WindowStack::shared()
{
    static WindowStack stack;
    return stack;
}

void WindowStack::watch(Entry& entry)
{
    QWindow* handle = entry.window ? entry.window->windowHandle() : nullptr;
    if (!handle || entry.watched == handle)
        return;
    handle->installEventFilter(mapWatcher_.get());
    entry.watched = handle;
}

void WindowStack::raisedAmongItsLevel(QWindow& window)
{
    // Among ordinary windows the user's press decides, as everywhere on the desktop; above
    // them the program's own order holds (a panel over the overlay stays over it).
    for (Entry& entry : entries_)
        if (entry.window && entry.window->windowHandle() == &window && entry.level == WindowLevel::Normal)
            entry.frontSequence = ++sequence_;
}

void WindowStack::restackSoon(QWindow* raised)
{
    if (raised)
        raisedByWindowManager_.push_back(raised);
    if (restackPending_)
        return;
    restackPending_ = true;
    QTimer::singleShot(0, mapWatcher_.get(), [this] {
        restackPending_ = false;
        std::vector<QPointer<QWindow>> raised;
        raised.swap(raisedByWindowManager_);
        restack();
        // Paint again what is above the lowest of the windows the manager put on top, now and
        // once the manager has restacked.
        const std::vector<QWidget*> order = stackingOrder();
        std::vector<QPointer<QWidget>> above;
        bool seen = false;
        for (QWidget* widget : order) {
            if (seen)
                above.emplace_back(widget);
            seen = seen || std::any_of(raised.begin(), raised.end(), [&](const QPointer<QWindow>& w) {
                return w && w == widget->windowHandle();
            });
        }
        const auto repaint = [above] {
            for (const QPointer<QWidget>& widget : above)
                if (widget && widget->isVisible())
                    widget->update();
        };
        repaint();
        QTimer::singleShot(repaintAgainAfterMs, mapWatcher_.get(), repaint);
    });
}

WindowStack::Entry& WindowStack::entryFor(QWidget& window)
{
    prune();
    for (Entry& entry : entries_)
        if (entry.window == &window)
            return entry;
    entries_.push_back(Entry{&window, WindowLevel::Normal, ++sequence_, nullptr});
    return entries_.back();
}

void WindowStack::prune()
{
    std::erase_if(entries_, [](const Entry& entry) { return entry.window.isNull(); });
}

void WindowStack::setLevel(QWidget& window, WindowLevel level)
{
    Entry& entry = entryFor(window);
    if (entry.level == level)
        return;
    entry.level = level;
    if (window.isVisible())
        restack();
}

WindowLevel WindowStack::level(const QWidget& window) const
{
    for (const Entry& entry : entries_)
        if (entry.window == &window)
            return entry.level;
    return WindowLevel::Normal;
}

void WindowStack::orderFront(QWidget& window)
{
    Entry& entry = entryFor(window);
    entry.frontSequence = ++sequence_;
    if (!window.isVisible())
        window.show();
    restack();
}

void WindowStack::orderOut(QWidget& window)
{
    entryFor(window);
    window.hide();
}

std::vector<QWidget*> WindowStack::stackingOrder() const
{
    std::vector<const Entry*> shown;
    for (const Entry& entry : entries_)
        if (entry.window && entry.window->isVisible())
            shown.push_back(&entry);
    std::stable_sort(shown.begin(), shown.end(), [](const Entry* a, const Entry* b) {
        if (a->level != b->level)
            return static_cast<int>(a->level) < static_cast<int>(b->level);
        return a->frontSequence < b->frontSequence;
    });
    std::vector<QWidget*> order;
    order.reserve(shown.size());
    for (const Entry* entry : shown)
        order.push_back(entry->window.data());
    return order;
}

void WindowStack::restack()
{
    raiseInOrder();
    checksLeft_ = checksPerRestack;
    checkSoon();
}

void WindowStack::raiseInOrder()
{
    prune();
    for (Entry& entry : entries_)
        watch(entry);
    DesktopWindows& windows = Services::get<DesktopWindows>();
    for (QWidget* widget : stackingOrder()) {
        QWindow* handle = widget->windowHandle();
        if (!handle)
            continue;
        const bool above = static_cast<int>(level(*widget)) > static_cast<int>(WindowLevel::Normal);
        if (windows.hint(*handle, WindowHint::Above) != above)
            windows.setHint(*handle, WindowHint::Above, above);
        windows.raise(*handle);
    }
}

void WindowStack::checkSoon()
{
    if (checkPending_)
        return;
    checkPending_ = true;
    QTimer::singleShot(checkAfterMs, mapWatcher_.get(), [this] {
        checkPending_ = false;
        check();
    });
}

void WindowStack::check()
{
    if (checksLeft_ <= 0)
        return;
    --checksLeft_;
    std::vector<QWindow*> order;
    for (QWidget* widget : stackingOrder())
        if (QWindow* handle = widget->windowHandle(); handle && handle->isExposed())
            order.push_back(handle);
    if (order.size() < 2)
        return;
    const std::optional<bool> ordered = Services::get<DesktopWindows>().stackedBottomToTop(order);
    if (!ordered.has_value() || *ordered)
        return;
    if (checksLeft_ == 0) {
        static bool told = false;
        if (!std::exchange(told, true))
            log::warning("WindowStack: the window manager keeps another order than the one asked for");
        return;
    }
    raiseInOrder();
    checkSoon();
}

} // namespace platform
