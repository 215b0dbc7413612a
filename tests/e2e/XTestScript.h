#pragma once
// What the end-to-end drivers of the setup program share: clicks through XTest as a user's
// mouse makes them, a script of steps polled in the program's own event loop, and looks at the
// screen and at the open menu.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

inline void fail(const std::string& what)
{
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    QCoreApplication::exit(3);
}

// Clicks (or only moves to) a point of the screen through XTest, as a user's mouse would.
class XTestMouse {
public:
    XTestMouse() : display_(XOpenDisplay(nullptr)) {}
    ~XTestMouse()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    XTestMouse(const XTestMouse&) = delete;
    XTestMouse& operator=(const XTestMouse&) = delete;
    bool ok() const { return display_ != nullptr; }
    void moveTo(QPoint p)
    {
        XTestFakeMotionEvent(display_, -1, p.x(), p.y(), 0);
        XFlush(display_);
    }
    void click(QPoint p)
    {
        moveTo(p);
        XTestFakeButtonEvent(display_, 1, True, 20);
        XTestFakeButtonEvent(display_, 1, False, 40);
        XFlush(display_);
    }

private:
    Display* display_;
};

// Key presses through XTest, as a user's keyboard gives them, and a look at whether another
// client could take the keyboard now (nobody holds a grab). A keysym the server's layout does
// not have (§ on a US layout) is put on a spare keycode first.
class XTestKeyboard {
public:
    XTestKeyboard() : display_(XOpenDisplay(nullptr)) {}
    ~XTestKeyboard()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    XTestKeyboard(const XTestKeyboard&) = delete;
    XTestKeyboard& operator=(const XTestKeyboard&) = delete;
    bool ok() const { return display_ != nullptr; }
    void press(KeySym symbol)
    {
        KeyCode code = XKeysymToKeycode(display_, symbol);
        if (code == 0)
            code = mapSpare(symbol);
        if (code == 0) {
            fail("no keycode for keysym " + std::to_string(symbol));
            return;
        }
        XTestFakeKeyEvent(display_, code, True, 0);
        XTestFakeKeyEvent(display_, code, False, 30);
        XFlush(display_);
    }
    bool keyboardFree()
    {
        const int result = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync,
                                         CurrentTime);
        if (result == GrabSuccess)
            XUngrabKeyboard(display_, CurrentTime);
        XFlush(display_);
        return result == GrabSuccess;
    }

private:
    KeyCode mapSpare(KeySym symbol)
    {
        int low = 0, high = 0, perCode = 0;
        XDisplayKeycodes(display_, &low, &high);
        KeySym* map = XGetKeyboardMapping(display_, KeyCode(low), high - low + 1, &perCode);
        KeyCode spare = 0;
        for (int code = high; code >= low && !spare; --code) {
            bool empty = true;
            for (int i = 0; i < perCode; ++i)
                empty = empty && map[(code - low) * perCode + i] == NoSymbol;
            if (empty)
                spare = KeyCode(code);
        }
        XFree(map);
        if (!spare)
            return 0;
        KeySym symbols[2] = {symbol, symbol};
        XChangeKeyboardMapping(display_, spare, 2, symbols, 1);
        XSync(display_, False);
        return spare;
    }

    Display* display_;
};

// Steps run one after the other; each is polled every 50 ms until it answers true, for at most
// 15 s. A step that fails ends the program.
class Script {
public:
    using Step = std::function<bool()>;
    explicit Script(int stepTimeoutMs = 15000) : timeoutMs_(stepTimeoutMs) {}
    void add(std::string name, Step step) { steps_.push_back({std::move(name), std::move(step)}); }
    // A step that does something once, at its first poll, then waits until the condition holds.
    void add(std::string name, std::function<void()> first, Step until)
    {
        add(std::move(name), [first = std::move(first), until = std::move(until), done = false]() mutable {
            if (!done) {
                first();
                done = true;
            }
            return until();
        });
    }
    void start()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(50);
        clock_.start();
    }

private:
    void poll()
    {
        if (next_ >= steps_.size()) {
            timer_.stop();
            return;
        }
        if (steps_[next_].second()) {
            std::printf("ok: %s\n", steps_[next_].first.c_str());
            std::fflush(stdout);
            ++next_;
            clock_.restart();
        } else if (clock_.elapsed() > timeoutMs_) {
            timer_.stop();
            fail("timed out: " + steps_[next_].first);
        }
    }

    int timeoutMs_;
    std::vector<std::pair<std::string, Step>> steps_;
    std::size_t next_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
};

inline QRect globalRect(const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()); }

// What the screen shows in the rectangle.
inline QImage grabScreen(const QRect& r)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// Whether the screen shows more than one colour in the rectangle (something is drawn there).
inline bool drawnOnScreen(const QRect& r)
{
    const QImage shot = grabScreen(r);
    if (shot.isNull())
        return false;
    const QRgb first = shot.pixel(0, 0);
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) != first)
                return true;
    return false;
}

inline QMenu* openMenu()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->isVisible() ? menu : nullptr;
}

inline QAction* actionNamed(QMenu& menu, std::string_view key)
{
    for (QAction* a : menu.actions())
        if (a->objectName() == QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())))
            return a;
    return nullptr;
}

inline QPoint centreOf(QMenu& menu, QAction* action) { return menu.mapToGlobal(menu.actionGeometry(action).center()); }

} // namespace e2e
