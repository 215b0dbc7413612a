// The screen-area chooser on its own: the area of a drag in any direction, the release that
// ends the choice in global coordinates, and the ways of choosing nothing.
#include "annotation/app/ScreenAreaChooser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using quillray::ScreenAreaChooser;

void mouse(ScreenAreaChooser& chooser, QEvent::Type type, QPoint local)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(local), QPointF(chooser.mapToGlobal(local)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&chooser, &event);
}

void drag(ScreenAreaChooser& chooser, QPoint from, QPoint to)
{
    mouse(chooser, QEvent::MouseButtonPress, from);
    mouse(chooser, QEvent::MouseMove, (from + to) / 2);
    mouse(chooser, QEvent::MouseMove, to);
    mouse(chooser, QEvent::MouseButtonRelease, to);
}

void escape(QWidget& widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
}

} // namespace

TEST(ScreenAreaChooser, DragInAnyDirectionGivesTheSameArea)
{
    const QRect expected(100, 50, 200, 80);
    const std::pair<QPoint, QPoint> drags[] = {
        {{100, 50}, {300, 130}}, // down and right
        {{300, 130}, {100, 50}}, // up and left
        {{300, 50}, {100, 130}}, // down and left
        {{100, 130}, {300, 50}}, // up and right
    };
    for (const auto& [from, to] : drags) {
        EXPECT_EQ(ScreenAreaChooser::areaFromDrag(from, to), expected);
        // On a chooser over a screen right of the main one, the area is in global coordinates.
        const QRect screen(1440, 0, 1024, 768);
        ScreenAreaChooser chooser(screen);
        drag(chooser, from, to);
        EXPECT_TRUE(chooser.isFinished());
        EXPECT_EQ(chooser.chosenArea(), std::optional<QRect>(expected.translated(1440, 0)));
    }
}

TEST(ScreenAreaChooser, EscapeOrAClickWithoutDragChoosesNothing)
{
    const QRect screen(0, 0, 1440, 900);
    {
        ScreenAreaChooser chooser(screen);
        mouse(chooser, QEvent::MouseButtonPress, {10, 10});
        mouse(chooser, QEvent::MouseMove, {200, 200});
        escape(chooser);
        EXPECT_TRUE(chooser.isFinished());
        EXPECT_FALSE(chooser.chosenArea());
        mouse(chooser, QEvent::MouseButtonRelease, {200, 200}); // too late: the choice is over
        EXPECT_FALSE(chooser.chosenArea());
    }
    {
        ScreenAreaChooser chooser(screen);
        drag(chooser, {40, 40}, {40, 40});
        EXPECT_TRUE(chooser.isFinished());
        EXPECT_FALSE(chooser.chosenArea());
    }
    // The whole round: shown above the program's windows, the event loop runs until Escape.
    QTimer poke;
    QObject::connect(&poke, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* chooser = qobject_cast<ScreenAreaChooser*>(w); chooser && chooser->isVisible())
                escape(*chooser);
    });
    poke.start(10);
    EXPECT_FALSE(ScreenAreaChooser::chooseArea(screen));
}
