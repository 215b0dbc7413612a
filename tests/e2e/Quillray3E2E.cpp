// The annotation program's delegate on a real X desktop (Xvfb, openbox, xcompmgr), driven with
// XTest as a user would: the overlay covers the screen, with the mouse tool a click goes
// through it to the window beneath, and with the red pen a drag draws a red stroke on the page.
#include "tests/e2e/AnnotationSession.h"

#include "annotation/model/ZQPenGraphic.h"

#include "platform/desktop/DesktopGeometry.h"

#include <QMouseEvent>
#include <QScreen>

using platform::MouseEventType;

namespace {

using e2e::settle;
using e2e::waitFor;

// An ordinary application window beneath the overlay that counts the presses it receives.
class ClickWindow : public e2e::ColouredWindow {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// The annotation session's start-up: the user's files untouched, the overlay and its bar on
// the screen over the session's coloured window.
using Quillray3E2E = e2e::AnnotationSession;

TEST_F(Quillray3E2E, OverlayCoversTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    quillray::OverlayWindow& overlay = *delegate->window;
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.frame(), screen);
    EXPECT_EQ(overlay.windowHandle()->geometry(), screen);
    EXPECT_EQ(delegate->canvasEditor->geometry(), QRect(QPoint(0, 0), screen.size()));
    EXPECT_EQ(delegate->canvasEditor->canvas()->size(),
              (platform::Size{static_cast<float>(screen.width()), static_cast<float>(screen.height())}));
    EXPECT_EQ(overlay.level(), platform::WindowLevel::ScreenSaver);
    ASSERT_NE(delegate->mainToolBar, nullptr);
    EXPECT_TRUE(delegate->mainToolBar->isVisible());
}

TEST_F(Quillray3E2E, WithTheMouseToolAClickGoesThroughToTheWindowBeneath)
{
    ClickWindow clickWindow;
    clickWindow.setGeometry(200, 200, 300, 200);
    clickWindow.show();
    ASSERT_TRUE(waitFor([&] { return clickWindow.windowHandle() && clickWindow.windowHandle()->isExposed(); }));
    settle(300);
    // The window came up after the overlay: the stack puts the overlay back on top.
    platform::WindowStack::shared().restack();
    settle(300);
    ASSERT_EQ(defaults.integer("SelectedTool"), 1);
    ASSERT_TRUE(delegate->window->ignoresMouseEvents());

    clickAt(clickWindow.mapToGlobal(clickWindow.rect().center()));
    EXPECT_TRUE(waitFor([&] { return clickWindow.presses == 1; }, 3000));
    EXPECT_TRUE(graphicsOnPage().empty());
}

TEST_F(Quillray3E2E, WithTheRedPenADragDrawsARedStroke)
{
    defaults.set("SelectedTool", platform::PropertyList(std::int64_t{2}));
    ASSERT_TRUE(waitFor([&] { return !delegate->window->ignoresMouseEvents(); }));
    settle(300);

    // The press does not return until the stroke ends, so the drag is scheduled before it.
    const QPoint from(300, 300);
    post(MouseEventType::Moved, from);
    settle(100);
    int at = 0;
    QTimer::singleShot(at, [&] { post(MouseEventType::LeftDown, from); });
    for (int i = 1; i <= 20; ++i)
        QTimer::singleShot(at += 20, [&, i] { post(MouseEventType::LeftDragged, from + QPoint(i * 10, i * 5)); });
    QTimer::singleShot(at += 20, [&] { post(MouseEventType::LeftUp, from + QPoint(200, 100)); });

    settle(at + 300);
    // A loaded or instrumented build may take longer over the drag than it was posted in.
    EXPECT_TRUE(waitFor([&] { return !delegate->isTrackingGesture(); }, 10000));
    settle(1200); // the stroke's tail
    const auto graphics = graphicsOnPage();
    ASSERT_EQ(graphics.size(), 1u);
    const auto* pen = dynamic_cast<const quillray::ZQPenGraphic*>(graphics.front().get());
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->strokeColor(), std::optional(platform::Color::red()));
    // The stroke covers the drag (page and screen coordinates coincide on the main screen).
    const platform::Rect frame = pen->frame();
    EXPECT_NEAR(frame.origin.x, 300, 15);
    EXPECT_NEAR(frame.origin.y, 300, 15);
    EXPECT_GT(frame.size.width, 150);
    EXPECT_GT(frame.size.height, 60);
}

} // namespace
