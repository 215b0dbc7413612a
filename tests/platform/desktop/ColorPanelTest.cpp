// The shared colour panel: a pick posts the colour-changed notification, a colour set by the
// program does not; its window goes through the window stack.
#include "platform/desktop/ColorPanel.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"

#include <QColorDialog>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace {

struct PanelFixture {
    platform::NotificationCenter center;
    platform::Services::Override<platform::NotificationCenter> useCenter{center};
    platform::ColorPanel panel;
    std::vector<const void*> senders;
    platform::ObserverToken token = center.addObserver(
        platform::ColorPanel::kColorDidChangeNotification, nullptr,
        [this](const platform::Notification& n) { senders.push_back(n.sender); });
};

} // namespace

TEST(ColorPanel, PicksPostTheNotificationAndProgramChangesDoNot)
{
    PanelFixture f;
    f.panel.setColor(platform::Color{0.1f, 0.2f, 0.3f, 0.4f});
    EXPECT_EQ(f.panel.color(), (platform::Color{0.1f, 0.2f, 0.3f, 0.4f})); // exactly as set
    EXPECT_TRUE(f.senders.empty());

    f.panel.simulatePick(platform::Color::green());
    EXPECT_EQ(f.panel.color(), platform::Color::green());
    EXPECT_EQ(f.senders, std::vector<const void*>{&f.panel});

    // A choice made in the chooser itself.
    auto* chooser = qobject_cast<QColorDialog*>(&f.panel.window());
    ASSERT_NE(chooser, nullptr);
    chooser->setCurrentColor(QColor(255, 0, 0, 128));
    EXPECT_GE(f.senders.size(), 2u);
    EXPECT_EQ(f.panel.color(), platform::Color::fromQColor(QColor(255, 0, 0, 128)));
    // Showing the colour it already has is no pick.
    const std::size_t posts = f.senders.size();
    chooser->setCurrentColor(QColor(255, 0, 0, 128));
    EXPECT_EQ(f.senders.size(), posts);
}

TEST(ColorPanel, NonModalWindowThroughTheWindowStack)
{
    PanelFixture f;
    QWidget& window = f.panel.window();
    EXPECT_FALSE(window.isModal());
    EXPECT_FALSE(f.panel.hidesOnDeactivate());
    f.panel.setRestorable(false); // nothing to do here
    f.panel.setLevel(platform::WindowLevel::ScreenSaver);
    EXPECT_EQ(platform::WindowStack::shared().level(window), platform::WindowLevel::ScreenSaver);
    f.panel.orderFront();
    EXPECT_TRUE(f.panel.isVisible());
    f.panel.setFrameOrigin(QPoint(40, 50));
    EXPECT_EQ(f.panel.frame().topLeft(), QPoint(40, 50));
    f.panel.orderOut();
    EXPECT_FALSE(f.panel.isVisible());
    EXPECT_EQ(&platform::ColorPanel::shared(), &platform::ColorPanel::shared());
}

TEST(ColorPanel, TheWindowIsMadeWhenFirstNeededWithWhatThePanelWasGiven)
{
    PanelFixture f;
    QWidget owner;
    owner.winId();
    f.panel.setColor(platform::Color::green());
    f.panel.setLevel(platform::WindowLevel::ScreenSaver);
    f.panel.setTransientParent(owner.windowHandle());
    f.panel.setFrameOrigin(QPoint(300, 200));
    f.panel.orderOut();
    EXPECT_FALSE(f.panel.isVisible());
    EXPECT_FALSE(f.panel.hasWindow());
    // Placed by its known size, framed as the window system will frame it.
    const QRect placed = f.panel.frame();
    EXPECT_EQ(placed.left(), 300);
    EXPECT_GE(placed.width(), platform::ColorPanel::windowSize().width());
    f.panel.simulatePick(platform::Color::blue());
    EXPECT_FALSE(f.panel.hasWindow());

    f.panel.orderFront();
    ASSERT_TRUE(f.panel.hasWindow());
    EXPECT_TRUE(f.panel.isVisible());
    QWidget& window = f.panel.window();
    // Made at the known size, where the frame said it would be.
    EXPECT_EQ(window.size(), platform::ColorPanel::windowSize());
    EXPECT_EQ(f.panel.frame(), placed);
    EXPECT_EQ(qobject_cast<QColorDialog*>(&window)->currentColor(), platform::Color::blue().toQColor());
    EXPECT_EQ(platform::WindowStack::shared().level(window), platform::WindowLevel::ScreenSaver);
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.windowHandle()->transientParent(), owner.windowHandle());
    EXPECT_EQ(f.senders.size(), 1u); // making the window is no pick
    f.panel.orderOut();
}
