// The annotation program's delegate on a real X desktop (Xvfb, openbox, xcompmgr), driven with
// XTest as a user would: the overlay covers the screen, with the mouse tool a click goes
// through it to the window beneath, and with the red pen a drag draws a red stroke on the page.
#include "annotation/app/OverlayWindow.h"
#include "annotation/app/Quillray3AppDelegate.h"
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQPenGraphic.h"

#include "platform/desktop/DesktopGeometry.h"
#include "platform/desktop/LoginItems.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/input/DesktopLayoutTracker.h"
#include "platform/input/XTestEventPoster.h"
#include "platform/testing/FakeLoginItems.h"
#include "platform/testing/UserDefaultsTesting.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using platform::MouseEventType;

namespace {

using testsupport::settle;
using testsupport::waitFor;

// An ordinary application window beneath the overlay that counts the presses it receives.
class ClickWindow : public QWidget {
public:
    ClickWindow() : QWidget(nullptr) {}
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(40, 90, 200)); }
};

struct Quillray3E2E : ::testing::Test {
    // The user's files stay untouched: defaults in a temporary folder, login items in memory,
    // the program's resources from the source tree.
    platform::testing::TempUserDefaults defaults{"Quillray3"};
    platform::testing::FakeLoginItems loginItems;
    QTemporaryDir dataFolder;
    platform::Bundle bundle{PROJECT_SOURCE_ROOT "/annotation/resources", dataFolder.path().toStdString()};
    platform::Services::Override<platform::UserDefaults> useDefaults{defaults};
    platform::Services::Override<platform::LoginItems> useLoginItems{loginItems};
    platform::Services::Override<platform::Bundle> useBundle{bundle};
    std::unique_ptr<platform::XTestEventPoster> poster;
    std::unique_ptr<quillray::Quillray3AppDelegate> delegate;

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under run-desktop.sh";
        std::string error;
        poster = platform::XTestEventPoster::open(
            platform::DesktopLayoutTracker::source(std::make_shared<platform::DesktopLayoutTracker>()), &error);
        ASSERT_TRUE(poster) << error;
        delegate = std::make_unique<quillray::Quillray3AppDelegate>();
        delegate->awakeFromNib();
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(waitFor([&] { return delegate->window->windowHandle()->isExposed(); }));
        settle(500);
    }

    void TearDown() override
    {
        delegate.reset();
        settle(100);
    }

    void post(MouseEventType type, QPoint at)
    {
        const auto location = platform::EventLocation::fromPoint(at.x(), at.y());
        const bool down = type == MouseEventType::LeftDown || type == MouseEventType::LeftDragged;
        poster->postMouseEvent({type, location, 1, type == MouseEventType::Moved ? 0 : 1, down ? 255 : 128});
    }

    void click(QPoint at)
    {
        post(MouseEventType::Moved, at);
        settle(100);
        post(MouseEventType::LeftDown, at);
        post(MouseEventType::LeftUp, at);
        settle(400);
    }

    std::vector<std::shared_ptr<quillray::ZQGraphic>> graphicsOnPage() const
    {
        return delegate->canvasEditor->canvas()->contentGraphic()->subgraphics();
    }
};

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
    ClickWindow beneath;
    beneath.setGeometry(200, 200, 300, 200);
    beneath.show();
    ASSERT_TRUE(waitFor([&] { return beneath.windowHandle() && beneath.windowHandle()->isExposed(); }));
    settle(300);
    // The window came up after the overlay: the stack puts the overlay back on top.
    platform::WindowStack::shared().restack();
    settle(300);
    ASSERT_EQ(defaults.integer("SelectedTool"), 1);
    ASSERT_TRUE(delegate->window->ignoresMouseEvents());

    click(beneath.mapToGlobal(beneath.rect().center()));
    EXPECT_TRUE(waitFor([&] { return beneath.presses == 1; }, 3000));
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
