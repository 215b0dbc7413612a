// A stroke from the touch device's reports to a real X server: the points thread decodes a
// stream of touch reports at the device's rate and posts through XTest; the pointer follows
// and a window under it receives the press, the motion and the release at the pixels the
// touches map to.
#include "setup/device/EventGeneratorVQ3.h"
#include "setup/device/LinkState.h"

#include "platform/foundation/Services.h"
#include "platform/input/DesktopLayoutTracker.h"
#include "platform/input/XTestEventPoster.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace {

using testsupport::settle;
using testsupport::waitFor;

class StrokeWindow : public QWidget {
public:
    struct Received {
        QEvent::Type type;
        Qt::MouseButtons buttons;
        QPoint global;
    };
    std::vector<Received> received;
    int count(QEvent::Type type) const
    {
        int n = 0;
        for (const auto& r : received)
            n += r.type == type;
        return n;
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { keep(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { keep(e); }
    void mouseMoveEvent(QMouseEvent* e) override { keep(e); }

private:
    void keep(QMouseEvent* e) { received.push_back({e->type(), e->buttons(), e->globalPosition().toPoint()}); }
};

platform::HidReport touch(int x, int y)
{
    return tessivane::TouchReport::of(tessivane::TouchReport::kTouchKind,
                                      {{0, tessivane::TouchReport::kTouching, static_cast<std::uint16_t>(x),
                                        static_cast<std::uint16_t>(y)}})
        .encode();
}

} // namespace

TEST(TouchStroke, ThePointerFollowsAndTheWindowReceivesTheStroke)
{
    ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under run-desktop.sh";
    std::string error;
    auto poster = platform::XTestEventPoster::open(
        platform::DesktopLayoutTracker::source(std::make_shared<platform::DesktopLayoutTracker>()), &error);
    ASSERT_TRUE(poster) << error;
    platform::Services::Override<platform::EventPoster> usePoster(*poster);

    StrokeWindow window;
    window.setMouseTracking(true);
    window.setGeometry(200, 150, 400, 300);
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
    window.activateWindow();
    window.raise();

    // Touches map onto the primary screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    tessivane::link::resetLinkState();
    tessivane::link::device.linkSystemMajor = 10;
    tessivane::link::device.linkSystemMinor = 15;
    tessivane::link::setSelectedScreen({double(screen.x()), double(screen.y()), double(screen.width()),
                                        double(screen.height()), true});
    tessivane::EventGeneratorVQ3 link;
    link.refreshScreenGeometry();
    const tessivane::TouchGeometry g = link.touchGeometry();
    auto pixelOf = [&](int dx, int dy) {
        return QPoint(int(std::trunc(std::trunc(dx * g.scaleX) + g.left)), int(std::trunc(g.top + std::trunc(dy * g.scaleY))));
    };

    platform::HidReportQueue queue(1);
    std::atomic<bool> running{true};
    std::thread points([&] {
        auto state = link.beginPointsThread();
        state.quietCounter = 1100;   // past the start-up quiet period
        while (running.load())
            link.pointsLoopPass(state, &queue);
    });

    // A stroke across the window, one report every 5 ms as the device sends them.
    const QPoint from = window.mapToGlobal(QPoint(60, 80));
    const int x0 = int(std::ceil((from.x() - g.left) / g.scaleX));
    const int y0 = int(std::ceil((from.y() - g.top) / g.scaleY));
    const int steps = 40;
    std::vector<QPoint> expected;
    for (int i = 0; i < steps; ++i) {
        const int dx = x0 + i * 150;
        const int dy = y0 + i * 60;
        expected.push_back(pixelOf(dx, dy));
        queue.push(touch(dx, dy));
        // The next report comes once the thread has taken this one, a few milliseconds later
        // (a busy machine must not make the gap look like a lifted finger).
        waitFor([&] { return queue.size() == 0; });
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 2)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    // Lifted: the release follows after five empty loops.
    const bool released = waitFor([&] {
        return !window.received.empty() && window.received.back().type == QEvent::MouseButtonRelease
               && window.received.back().global == expected.back();
    });
    running = false;
    points.join();
    ASSERT_TRUE(released);

    ASSERT_GE(window.count(QEvent::MouseButtonPress), 1);
    const auto press = std::find_if(window.received.begin(), window.received.end(),
                                    [](const auto& r) { return r.type == QEvent::MouseButtonPress; });
    EXPECT_EQ(press->global, expected.front());
    EXPECT_EQ(window.received.back().type, QEvent::MouseButtonRelease);
    EXPECT_EQ(window.received.back().global, expected.back());
    int drags = 0;
    for (const auto& r : window.received)
        drags += r.type == QEvent::MouseMove && r.buttons == Qt::LeftButton;
    EXPECT_GE(drags, steps / 2);   // the window system may merge motion
    EXPECT_EQ(QCursor::pos(), expected.back());
}
