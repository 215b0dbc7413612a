// The shared colour panel: a pick posts the colour-changed notification, a colour set by the
// program does not; its window goes through the window stack.
#include "platform/desktop/ColorPanel.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"

#include <QColorDialog>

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
