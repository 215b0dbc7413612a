#pragma once
// What the end-to-end drivers of the setup program share: XTest input as a user's mouse and
// keyboard give it, a script of polled steps run in the program's own event loop, and the
// lookups of the status icon and its menu. Include it after every other header: Xlib's macros
// (Success, None, ...) clash with names in them.
#include "tests/setup/device/SimulatedVQ3Device.h"

#include "platform/desktop/QtStatusBar.h"
#include "platform/desktop/SystemSound.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/input/EventPoster.h"
#include "platform/testing/FakeSystemSound.h"
#include "platform/testing/RecordingEventPoster.h"
#include "platform/testing/SimulatedUsb.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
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

// The kit the program runs with as shipped: a device of the build's first edition (product id
// 1280) on a simulated bus, the event poster and the sound swapped for test backends, and the
// user defaults in a temporary home. Made before the program starts; main thread.
class SimulatedKit {
public:
    SimulatedKit() = default;
    SimulatedKit(const SimulatedKit&) = delete;
    SimulatedKit& operator=(const SimulatedKit&) = delete;

private:
    struct Names {
        Names()
        {
            qputenv("QT_QPA_PLATFORM", "xcb");
            platform::Bundle::setProgramName("Tessivane");
            platform::UserDefaults::setDomainName("Tessivane");
        }
    } names_;
    QTemporaryDir home_;

public:
    platform::testing::SimulatedUsb usb;
    platform::testing::RecordingEventPoster poster;
    platform::testing::FakeSystemSound sound;
    platform::UserDefaults defaults{home_.filePath("Tessivane.plist").toStdString()};

private:
    platform::Services::Override<platform::UsbRegistry> useUsb_{usb};
    platform::Services::Override<platform::EventPoster> usePoster_{poster};
    platform::Services::Override<platform::SystemSound> useSound_{sound};
    platform::Services::Override<platform::UserDefaults> useDefaults_{defaults};

public:
    tessivane::testing::SimulatedVQ3Device device{usb, 1280};
};

inline void fail(const std::string& what)
{
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    QCoreApplication::exit(3);
}

// Clicks (or only moves to) a point of the screen and presses keys through XTest.
class XTestInput {
public:
    XTestInput() : display_(XOpenDisplay(nullptr)) {}
    ~XTestInput()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    XTestInput(const XTestInput&) = delete;
    XTestInput& operator=(const XTestInput&) = delete;
    bool ok() const { return display_ != nullptr; }
    Display* display() const { return display_; }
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
    void key(KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        XTestFakeKeyEvent(display_, code, True, 0);
        XTestFakeKeyEvent(display_, code, False, 30);
        XFlush(display_);
    }

private:
    Display* display_;
};

// Steps run one after the other; each is polled every 50 ms until it answers true, for at most
// 15 s. A step that times out ends the program.
class Script {
public:
    using Step = std::function<bool()>;
    void add(std::string name, Step step) { steps_.push_back({std::move(name), std::move(step)}); }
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
        } else if (clock_.elapsed() > 15000) {
            timer_.stop();
            fail("timed out: " + steps_[next_].first);
        }
    }

    std::vector<std::pair<std::string, Step>> steps_;
    std::size_t next_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
};

// The status icon: the tray's icon window, or the stand-in window where there is no tray.
inline QWidget* statusIconWidget(bool tray)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (tray ? w->inherits("QSystemTrayIconSys") : dynamic_cast<platform::StandInStatusWindow*>(w) != nullptr)
            return w;
    }
    return nullptr;
}

inline QRect globalRect(const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()); }

// The screen as it shows now, in the rectangle.
inline QImage screenShot(const QRect& r)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// Whether the screen shows more than one colour in the rectangle (something is drawn there).
inline bool drawnOnScreen(const QRect& r)
{
    const QImage shot = screenShot(r);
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
