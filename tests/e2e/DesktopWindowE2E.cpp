// The desktop layer as a user meets it, on Xvfb with openbox and xcompmgr: clicks pass through a
// click-through overlay to the window beneath (also after the overlay was hidden and shown
// again) and reach it once click-through is off; levels decide which window takes a click;
// the window manager reports the above and sticky states; the screen picture shows translucent
// windows composited; without a tray the stand-in window opens the menu.
#include "platform/desktop/DesktopGeometry.h"
#include "platform/desktop/DesktopWindows.h"
#include "platform/desktop/QtStatusBar.h"
#include "platform/desktop/ScreenCapture.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Services.h"
#include "platform/input/DesktopLayoutTracker.h"
#include "platform/input/XTestEventPoster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QWidget>
#include <QWindow>

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

using platform::MouseEvent;
using platform::MouseEventType;
using platform::WindowHint;
using platform::WindowLevel;

namespace {

using testsupport::settle;
using testsupport::waitFor;

// A plain window that counts the presses it receives and paints itself in one colour.
class ClickWindow : public QWidget {
public:
    explicit ClickWindow(QColor color, Qt::WindowFlags flags = {}) : QWidget(nullptr, flags), color_(color) {}
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

// A translucent full-area overlay with a green band across its middle.
class Overlay : public QWidget {
public:
    Overlay()
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                               Qt::WindowDoesNotAcceptFocus)
    {
        // Set in the constructor because Qt chooses a visual with an alpha channel when the native
        // window is created; set after winId() or show(), it could come too late.
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Source mode overwrites the pixels, alpha included. With the default blending, filling
        // with transparent would change nothing and leave whatever the backing store held.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        // Ten rows around the middle: a height of 300 gives rows 145 to 154, a height of 600 gives
        // rows 295 to 304. The tests choose their pixels and click points by these rows.
        painter.fillRect(QRect(0, height() / 2 - 5, width(), 10), QColor(0, 255, 0));
    }
};

// Waits for exposure, not just visibility: isVisible() turns true as soon as show() is called,
// before the window system has put the window up. The handle is null until the native window
// exists, hence the check before it.
bool shown(QWidget& widget)
{
    return waitFor([&] { return widget.windowHandle() && widget.windowHandle()->isExposed(); });
}

// Asks the xprop tool, so the answer is what the X server holds and not what Qt believes it has
// set. winId() creates the native window if there is none yet. If xprop cannot be started the text
// is empty, and a contains() on it answers false.
QString property(QWidget& widget, const char* name)
{
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(widget.winId()), name});
    xprop.waitForFinished(5000);
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

QString netWmState(QWidget& widget) { return property(widget, "_NET_WM_STATE"); }

// On every desktop: the sticky state, or (window managers without it, like openbox) the
// desktop number "all".
bool onAllDesktops(QWidget& widget)
{
    // 4294967295 is 0xFFFFFFFF, the value that stands for all desktops, as xprop prints it in
    // unsigned decimal.
    return netWmState(widget).contains("_NET_WM_STATE_STICKY") ||
           property(widget, "_NET_WM_DESKTOP").contains("= 4294967295");
}

struct DesktopE2E : ::testing::Test {
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without
        // X11 or with a null poster.
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under run-desktop.sh";
        std::string error;
        poster = platform::XTestEventPoster::open(
            platform::DesktopLayoutTracker::source(std::make_shared<platform::DesktopLayoutTracker>()), &error);
        ASSERT_TRUE(poster) << error;
    }

    // The pointer is moved first and given time to arrive, so that the press goes to the window
    // under the new position. The wait at the end lets the press reach the widget's counter; the
    // level test reads its counters right after this call and depends on it.
    void click(QPoint global)
    {
        const auto at = platform::EventLocation::fromPoint(global.x(), global.y());
        poster->postMouseEvent({MouseEventType::Moved, at, 0, 0, 0});
        settle(100);
        poster->postMouseEvent({MouseEventType::LeftDown, at, 1, 1, 255});
        poster->postMouseEvent({MouseEventType::LeftUp, at, 1, 0, 128});
        settle(300);
    }

    platform::DesktopWindows& windows() { return platform::Services::get<platform::DesktopWindows>(); }

    // Each test has a fixture object of its own, so the poster is opened anew for each and closed
    // with it.
    std::unique_ptr<platform::XTestEventPoster> poster;
};

} // namespace

// E2E_EXPECT_COMPOSITOR=0 runs it on a display without a compositor.
TEST_F(DesktopE2E, BackendIsX11AndSeesWhetherACompositorRuns)
{
    const char* expect = std::getenv("E2E_EXPECT_COMPOSITOR");
    // Unset means a compositor is expected, and so does any value but "0". The null check has to
    // come first, since a std::string must not be built from a null pointer.
    const bool expected = !expect || std::string(expect) != "0";
    EXPECT_EQ(windows().backendName(), "X11");
    const std::optional<bool> compositing = windows().compositingManagerRunning();
    // An empty optional is a different answer from false, and dereferencing it below would be
    // undefined, so the test stops here.
    ASSERT_TRUE(compositing.has_value());
    EXPECT_EQ(*compositing, expected);
}

TEST_F(DesktopE2E, ClicksPassThroughTheOverlayAcrossShowsUntilSwitchedOff)
{
    ClickWindow below(QColor(0, 0, 255));
    below.setGeometry(100, 100, 600, 400);
    below.show();
    ASSERT_TRUE(shown(below));

    Overlay overlay;
    overlay.setGeometry(50, 50, 800, 600);
    // Creates the native window without showing it. Before this windowHandle() is null, and the
    // hint is to be in place before the window first appears.
    overlay.winId();
    QWindow& handle = *overlay.windowHandle();
    windows().setHint(handle, WindowHint::ClickThrough, true);
    overlay.show();
    ASSERT_TRUE(shown(overlay));
    settle(300);
    // Mapped through the window because the window manager's frame may shift its contents. With
    // the contents at (100, 100) this is (400, 200), which is (350, 150) in the overlay: above the
    // green band, on a fully transparent part.
    const QPoint inside = below.mapToGlobal(QPoint(300, 100));

    for (int round = 0; round < 3; ++round) {
        // Reset each round, so that a count of 1 stands for this round's click alone.
        below.presses = overlay.presses = 0;
        click(inside);
        EXPECT_TRUE(waitFor([&] { return below.presses == 1; })) << "round " << round;
        EXPECT_EQ(overlay.presses, 0) << "round " << round;
        // Hidden and shown again: the window manager builds a new frame; clicks must still pass.
        overlay.hide();
        settle(200);
        overlay.show();
        ASSERT_TRUE(shown(overlay));
        settle(300);
    }
    // Taken before the hint is switched off, so that the comparison further down covers the switch
    // on a visible window and two more rounds of hiding and showing. The handle reference relies
    // on the same window staying in place.
    const WId id = overlay.winId();

    windows().setHint(handle, WindowHint::ClickThrough, false);
    settle(300);
    for (int round = 0; round < 2; ++round) {
        below.presses = overlay.presses = 0;
        click(inside);
        // The click point is still transparent, so it is the hint and not the painted content that
        // decides who gets the click.
        EXPECT_TRUE(waitFor([&] { return overlay.presses == 1; })) << "round " << round;
        EXPECT_EQ(below.presses, 0) << "round " << round;
        overlay.hide();
        settle(200);
        overlay.show();
        ASSERT_TRUE(shown(overlay));
        settle(300);
    }
    EXPECT_EQ(overlay.winId(), id) << "the window is never re-created";

    // Switched on while the overlay is on the screen; the first time it was set before the window
    // was shown.
    windows().setHint(handle, WindowHint::ClickThrough, true);
    settle(300);
    below.presses = overlay.presses = 0;
    click(inside);
    EXPECT_TRUE(waitFor([&] { return below.presses == 1; }));
    EXPECT_EQ(overlay.presses, 0);
}

TEST_F(DesktopE2E, TheHigherLevelTakesTheClickWhereWindowsOverlap)
{
    // Declared before the two windows and so destroyed after them.
    platform::WindowStack stack;
    ClickWindow panel(QColor(200, 0, 0), Qt::Tool | Qt::FramelessWindowHint);
    ClickWindow ordinary(QColor(0, 200, 0), Qt::FramelessWindowHint);
    panel.setGeometry(300, 300, 200, 200);
    ordinary.setGeometry(350, 350, 300, 300);
    stack.setLevel(panel, WindowLevel::Cursor);
    stack.orderFront(panel);
    ASSERT_TRUE(shown(panel));
    stack.orderFront(ordinary); // ordered front last, but of a lower level
    ASSERT_TRUE(shown(ordinary));
    // Being the active window as well must not lift it over the panel.
    ordinary.activateWindow();
    settle(500);

    // The panel covers 300 to 499 and the other window 350 to 649 in both directions, so they
    // share 350 to 499, and 420 lies well inside both.
    const QPoint overlap(420, 420);
    click(overlap);
    EXPECT_EQ(panel.presses, 1);
    EXPECT_EQ(ordinary.presses, 0);
    EXPECT_TRUE(netWmState(panel).contains("_NET_WM_STATE_ABOVE")) << netWmState(panel).toStdString();

    // Dropped to the normal level, the panel goes under the window ordered front after it.
    stack.setLevel(panel, WindowLevel::Normal);
    stack.orderFront(ordinary);
    settle(500);
    panel.presses = ordinary.presses = 0;
    click(overlap);
    EXPECT_EQ(ordinary.presses, 1);
    EXPECT_EQ(panel.presses, 0);
    // The state itself must be gone too, not only the stacking order changed.
    EXPECT_FALSE(netWmState(panel).contains("_NET_WM_STATE_ABOVE"));
}

TEST_F(DesktopE2E, WindowManagerStatesSurviveHideAndShow)
{
    ClickWindow window(QColor(90, 90, 90), Qt::Tool | Qt::FramelessWindowHint);
    window.setGeometry(20, 20, 100, 100);
    window.winId();
    // Set once, before the first show, and not repeated in the loop. A window manager drops the
    // state property when a window is withdrawn, so the second round passes only if the hints are
    // applied again on showing.
    for (const WindowHint hint : {WindowHint::Above, WindowHint::Sticky, WindowHint::SkipTaskbar})
        windows().setHint(*window.windowHandle(), hint, true);
    for (int round = 0; round < 2; ++round) {
        window.show();
        ASSERT_TRUE(shown(window));
        // The window manager handles the states in its own time after the window appears, so this
        // one is polled before the others are read in one go.
        ASSERT_TRUE(waitFor([&] { return onAllDesktops(window); }))
            << property(window, "_NET_WM_DESKTOP").toStdString();
        const QString state = netWmState(window);
        EXPECT_TRUE(state.contains("_NET_WM_STATE_ABOVE")) << state.toStdString();
        EXPECT_TRUE(state.contains("_NET_WM_STATE_SKIP_TASKBAR")) << state.toStdString();
        // No hint names the pager: SkipTaskbar alone has to bring both states.
        EXPECT_TRUE(state.contains("_NET_WM_STATE_SKIP_PAGER")) << state.toStdString();
        window.hide();
        settle(200);
    }
}

TEST_F(DesktopE2E, ScreenPictureShowsTheTranslucentOverlayOverTheDesktop)
{
    ClickWindow below(QColor(0, 0, 255), Qt::FramelessWindowHint);
    below.setGeometry(200, 200, 400, 300);
    below.show();
    ASSERT_TRUE(shown(below));
    Overlay overlay;
    overlay.setGeometry(200, 200, 400, 300);
    overlay.show();
    ASSERT_TRUE(shown(overlay));
    // Leaves the compositor time to draw both windows before the picture is taken.
    settle(800);

    const auto capture = platform::ScreenCapture::makeDefault();
    const platform::CaptureResult screen = capture->captureScreen(0);
    ASSERT_TRUE(screen.ok()) << screen.error;
    EXPECT_EQ(screen.image.size(), QGuiApplication::primaryScreen()->size() *
                                       QGuiApplication::primaryScreen()->devicePixelRatio());
    // Both windows start at (200, 200), so (400, 350) is row 150 of the overlay, inside the band
    // (145 to 154), and (400, 250) is row 50, outside it. These are image pixels, which match
    // window coordinates at a device pixel ratio of 1.
    const QColor band = screen.image.pixelColor(400, 350);
    const QColor through = screen.image.pixelColor(400, 250);
    EXPECT_GT(band.green(), 200) << "the overlay's band";
    EXPECT_LT(band.blue(), 60);
    EXPECT_GT(through.blue(), 200) << "the window beneath, seen through the overlay";
    EXPECT_LT(through.green(), 60);

    const platform::CaptureResult area = capture->captureArea(QRect(200, 200, 400, 300));
    ASSERT_TRUE(area.ok()) << area.error;
    EXPECT_EQ(area.image.size(), QSize(400, 300) * QGuiApplication::primaryScreen()->devicePixelRatio());
    // The area's picture counts from its own corner: (200, 150) here is (400, 350) on the screen.
    EXPECT_GT(area.image.pixelColor(200, 150).green(), 200);
    EXPECT_GT(area.image.pixelColor(200, 50).blue(), 200);
}

TEST_F(DesktopE2E, WithoutATrayTheStandInWindowOpensTheMenuOnAClick)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has a tray";
    auto item = platform::StatusBar::makeDefault()->makeStatusItem();
    ASSERT_FALSE(item->inSystemTray());
    QMenu menu;
    menu.addAction("About");
    menu.addAction("Exit");
    item->setMenu(&menu);
    QWidget* stand = item->standInWindow();
    ASSERT_TRUE(shown(*stand));
    settle(300);
    click(stand->mapToGlobal(stand->rect().center()));
    EXPECT_TRUE(waitFor([&] { return menu.isVisible(); }));
    EXPECT_TRUE(netWmState(*stand).contains("_NET_WM_STATE_ABOVE"));
    // An open popup menu holds the mouse and keyboard, so it is closed before the test ends.
    menu.hide();
}

// Run with two monitors side by side (see DesktopWindow.e2e.cmake): each screen's picture is
// that screen's own content, and an area on the second screen is found there.
TEST_F(DesktopE2E, EachScreenIsCapturedFromItsOwnPlace)
{
    const std::vector<QRect> frames = platform::DesktopGeometry::makeDefault()->screenFrames();
    if (frames.size() < 2)
        GTEST_SKIP() << "one screen on this desktop";
    const QRect second = frames[1];
    ClickWindow marker(QColor(255, 0, 0), Qt::FramelessWindowHint);
    // Placed relative to the second screen's corner: if that screen starts at x = 1280, the
    // marker's left edge is at 1380 on the desktop but at 100 in the screen's own picture.
    marker.setGeometry(second.x() + 100, second.y() + 100, 200, 150);
    marker.show();
    ASSERT_TRUE(shown(marker));
    settle(800);

    const auto capture = platform::ScreenCapture::makeDefault();
    const platform::CaptureResult screen = capture->captureScreen(1);
    ASSERT_TRUE(screen.ok()) << screen.error;
    EXPECT_EQ(screen.image.size(), second.size());
    // The marker covers 100 to 299 across and 100 to 249 down on its screen, so this is its
    // centre, while (50, 50) below lies outside it.
    const QColor inside = screen.image.pixelColor(200, 175);
    EXPECT_GT(inside.red(), 200) << "the window on the second screen, at its place on that screen";
    EXPECT_LT(inside.green(), 60);
    EXPECT_LT(screen.image.pixelColor(50, 50).red(), 200);

    const platform::CaptureResult main = capture->captureScreen(0);
    ASSERT_TRUE(main.ok()) << main.error;
    EXPECT_EQ(main.image.size(), frames[0].size());
    // The same pixel as on the second screen; red here would mean that the picture was taken from
    // the wrong place.
    EXPECT_LT(main.image.pixelColor(200, 175).red(), 200) << "not on the main screen";

    // Lies wholly inside the marker (150 to 199 across, 120 to 169 down), so its centre must be
    // red. The rectangle is in desktop coordinates, not in those of the screen.
    const platform::CaptureResult area = capture->captureArea(QRect(second.x() + 150, second.y() + 120, 50, 50));
    ASSERT_TRUE(area.ok()) << area.error;
    EXPECT_GT(area.image.pixelColor(25, 25).red(), 200);
}
