// The XTest poster on a real X server: the pointer goes where the events say, and a window
// under it receives the presses, the drag, the releases and the page keys.
#include "platform/foundation/Services.h"
#include "platform/input/DesktopLayoutTracker.h"
#include "platform/input/EventPoster.h"
#include "platform/input/XTestEventPoster.h"
#include "platform/testing/TestingBackends.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

using platform::MouseEvent;
using platform::MouseEventType;
using platform::PostedKey;

namespace {

using testsupport::settle;
using testsupport::waitFor;

// Records the input events Qt delivers to it, in order of arrival, so that a test can post through
// the X server and then compare what reached the window.
class TargetWindow : public QWidget {
public:
    // One delivered event. Key events leave the mouse fields empty and mouse events carry key 0,
    // so only the fields that fit the type mean anything.
    struct Received {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        QPoint local;
        int key;
    };
    std::vector<Received> received;

    int count(QEvent::Type type) const
    {
        int n = 0;
        for (const Received& r : received)
            n += r.type == type;
        return n;
    }
    // Searches from the newest event backwards and gives null when none has the type. The pointer
    // refers into received, so it is valid only until the next event is recorded or the list is
    // cleared.
    const Received* last(QEvent::Type type) const
    {
        for (auto it = received.rbegin(); it != received.rend(); ++it)
            if (it->type == type)
                return &*it;
        return nullptr;
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { keep(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { keep(e); }
    void mouseMoveEvent(QMouseEvent* e) override { keep(e); }
    void keyPressEvent(QKeyEvent* e) override { received.push_back({e->type(), Qt::NoButton, {}, {}, e->key()}); }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        // Qt marks the releases it makes while a key is held down as auto-repeat. Leaving them out
        // keeps one release per keystroke, which the key test waits for.
        if (!e->isAutoRepeat())
            received.push_back({e->type(), Qt::NoButton, {}, {}, e->key()});
    }

private:
    // A move has no button of its own, so a drag is recognised by the buttons held during it. In a
    // release, button names the one let go and buttons no longer contains it.
    void keep(QMouseEvent* e)
    {
        received.push_back({e->type(), e->button(), e->buttons(), e->position().toPoint(), 0});
    }
};

// Gives each test a fresh window that is shown and active, and an open poster. A failed assertion
// in SetUp keeps the test body from running.
struct XTestDesktop : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under run-desktop.sh";
        std::string error;
        poster = platform::XTestEventPoster::open(
            platform::DesktopLayoutTracker::source(std::make_shared<platform::DesktopLayoutTracker>()), &error);
        ASSERT_TRUE(poster) << error;

        // Without tracking, Qt delivers moves only while a button is held.
        window.setMouseTracking(true);
        window.setGeometry(200, 150, 400, 300);
        window.show();
        ASSERT_TRUE(waitFor([this] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
        window.activateWindow();
        window.raise();
        // X sends key events to the focused window, so the page keys would go elsewhere if a test
        // began before this.
        ASSERT_TRUE(waitFor([this] { return window.isActiveWindow(); }));
    }

    // Takes a point inside the window and posts it as a screen point. With the window's inside at
    // the requested (200, 150), the local point (50, 60) becomes (250, 210).
    MouseEvent event(MouseEventType type, QPoint local)
    {
        const QPoint global = window.mapToGlobal(local);
        return {type, platform::EventLocation::fromPoint(global.x(), global.y()), 1, 1, 255};
    }

    TargetWindow window;
    std::unique_ptr<platform::XTestEventPoster> poster;
};

} // namespace

TEST_F(XTestDesktop, MovesThePointerAndClicksTheWindowUnderIt)
{
    const QPoint start(50, 60);
    const QPoint end(80, 75);

    ASSERT_TRUE(poster->postMouseEvent(event(MouseEventType::Moved, start)));
    EXPECT_TRUE(waitFor([&] { return QCursor::pos() == window.mapToGlobal(start); }))
        << QCursor::pos().x() << "," << QCursor::pos().y();

    ASSERT_TRUE(poster->postMouseEvent(event(MouseEventType::LeftDown, start)));
    ASSERT_TRUE(poster->postMouseEvent(event(MouseEventType::LeftDragged, QPoint(65, 70))));
    ASSERT_TRUE(poster->postMouseEvent(event(MouseEventType::LeftDragged, end)));
    ASSERT_TRUE(poster->postMouseEvent(event(MouseEventType::LeftUp, end)));
    // Events arrive in the order posted, so once the release is here the press and the drag are
    // recorded too.
    ASSERT_TRUE(waitFor([&] { return window.count(QEvent::MouseButtonRelease) == 1; }));

    const auto* press = window.last(QEvent::MouseButtonPress);
    ASSERT_TRUE(press);
    EXPECT_EQ(press->button, Qt::LeftButton);
    EXPECT_EQ(press->local, start);
    const auto* release = window.last(QEvent::MouseButtonRelease);
    EXPECT_EQ(release->button, Qt::LeftButton);
    EXPECT_EQ(release->local, end);
    bool draggedToEnd = false;
    // Looks at all moves rather than the last one, since moves in quick succession may be merged
    // and one without a button may follow the release.
    for (const auto& r : window.received)
        draggedToEnd |= r.type == QEvent::MouseMove && r.buttons == Qt::LeftButton && r.local == end;
    EXPECT_TRUE(draggedToEnd);
    EXPECT_EQ(QCursor::pos(), window.mapToGlobal(end));

    // A second left up (the points thread posts redundant ones) releases nothing more; a
    // right click after it arrives as a right press and release.
    window.received.clear();
    ASSERT_TRUE(poster->postMouseEvent(event(MouseEventType::LeftUp, end)));
    ASSERT_TRUE(poster->postMouseEvent(event(MouseEventType::RightDown, start)));
    // The repeated right down must not reach the window as a second press; the count of presses
    // below checks it.
    ASSERT_TRUE(poster->postMouseEvent(event(MouseEventType::RightDown, start)));
    ASSERT_TRUE(poster->postMouseEvent(event(MouseEventType::RightUp, start)));
    ASSERT_TRUE(waitFor([&] { return window.count(QEvent::MouseButtonRelease) == 1; }));
    // The condition never holds, so this waits out its full time and lets any surplus event arrive
    // before the counts are taken.
    waitFor([] { return false; }, 200);
    EXPECT_EQ(window.count(QEvent::MouseButtonPress), 1);
    EXPECT_EQ(window.count(QEvent::MouseButtonRelease), 1);
    EXPECT_EQ(window.last(QEvent::MouseButtonPress)->button, Qt::RightButton);
    EXPECT_EQ(window.last(QEvent::MouseButtonRelease)->button, Qt::RightButton);
    // The redundant left up was posted at the end point, so the position also tells the two
    // releases apart.
    EXPECT_EQ(window.last(QEvent::MouseButtonRelease)->local, start);
}

TEST_F(XTestDesktop, PostsThePageKeysToTheFocusedWindow)
{
    for (PostedKey key : {PostedKey::PageUp, PostedKey::PageDown}) {
        // Without this, the release of the first key would satisfy the wait for the second at
        // once.
        window.received.clear();
        ASSERT_TRUE(poster->postKeyEvent(key, true));
        ASSERT_TRUE(poster->postKeyEvent(key, false));
        ASSERT_TRUE(waitFor([&] { return window.count(QEvent::KeyRelease) == 1; })) << platform::postedKeyName(key);
        const int expected = key == PostedKey::PageUp ? Qt::Key_PageUp : Qt::Key_PageDown;
        EXPECT_EQ(window.last(QEvent::KeyPress)->key, expected);
        EXPECT_EQ(window.last(QEvent::KeyRelease)->key, expected);
    }
}

// Without a writable /dev/uinput the program falls back to XTest and says so.
TEST(XTestDefault, IsChosenWhenUinputIsNotWritable)
{
    if (::access("/dev/uinput", W_OK) == 0)
        GTEST_SKIP() << "/dev/uinput is writable here";
    platform::testing::CapturingLogSink sink;
    // The sink must be in place before makeDefault runs, because the choice of backend is logged
    // there.
    platform::Services::Override<platform::LogSink> useSink(sink);
    auto poster = platform::EventPoster::makeDefault();
    EXPECT_EQ(poster->backendName(), "XTest");
    EXPECT_TRUE(poster->isConnected());
    // Exactly one line is expected; a fatal check, since the next ones read the first entry.
    ASSERT_EQ(sink.lines().size(), 1u);
    EXPECT_EQ(sink.lines()[0].level, platform::LogLevel::Info);
    EXPECT_TRUE(sink.contains("XTest")) << sink.lines()[0].text;
    EXPECT_TRUE(sink.contains("/dev/uinput"));
}
