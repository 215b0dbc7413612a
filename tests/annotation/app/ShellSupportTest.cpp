// Small pieces of the shell: title colours, colours in the defaults, bitmaps of pictures, the
// borderless panel's edge snap, the tracking view, and posting through the HID connection.
#include "annotation/app/KVLAddition.h"
#include "annotation/app/TextColor.h"
#include "annotation/app/ZQBorderlessPanel.h"
#include "annotation/app/ZQTrackingView.h"
#include "annotation/app/myColorSupport.h"
#include "annotation/app/postLMouseType.h"

#include "platform/usb/ZQIOServiceMatchingServer.h"

#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Services.h"
#include "platform/testing/RecordingEventPoster.h"
#include "platform/testing/UserDefaultsTesting.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillray;
using platform::Color;
using platform::makeRect;

// ---- TextColor ------------------------------------------------------------------------------

TEST(TextColor, OnlyATitleColouredBySetTextColorHasAColour)
{
    // The button starts without a title, and in that state textColor reports the palette's
    // ButtonText. setTextColor on an untitled button must not leave a colour behind that shows up
    // later.
    QPushButton button;
    // No title: the control text colour.
    EXPECT_EQ(textColor(button), Color::fromQColor(QApplication::palette(&button).color(QPalette::ButtonText)));
    setTextColor(button, Color::white()); // nothing to colour
    EXPECT_EQ(textColor(button), Color::fromQColor(QApplication::palette(&button).color(QPalette::ButtonText)));

    // With a title but no setTextColor call the answer is nullopt, not the palette colour, so a
    // title that was never coloured can be told from one that was.
    button.setText("10");
    EXPECT_EQ(textColor(button), std::nullopt);
    setTextColor(button, Color{1, 1, 1, 0.5f});
    EXPECT_EQ(textColor(button), (Color{1, 1, 1, 0.5f}));
    // setTextColor also puts the colour into the button's palette, alpha included, so what is
    // drawn agrees with what textColor returns.
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), (Color{1, 1, 1, 0.5f}.toQColor()));

    button.setText("20"); // a new title carries no colour of its own
    // QPushButton::setText leaves the palette as it was, so textColor cannot rely on ButtonText
    // alone: the colour counts only for the title it was set on.
    EXPECT_EQ(textColor(button), std::nullopt);
}

// ---- myColorSupport -------------------------------------------------------------------------

TEST(myColorSupport, ColoursReadBackExactly)
{
    platform::testing::TempUserDefaults defaults;
    // The last colour tests the precision of the stored form. With six fixed decimals 1e-7 would
    // read back as 0 and 1/3 as 0.333333, and neither would equal the value written.
    for (const Color& c : {Color::blue(), Color::yellow().withAlpha(0.5f), Color{0.1f, 0.2f, 0.3f, 0.7f},
                           Color::clear(), Color{1.0f / 3.0f, 0.0f, 1e-7f, 1.0f}}) {
        setColorForKey(defaults, c, "SelectedStrokeColor");
        EXPECT_EQ(colorForKey(defaults, "SelectedStrokeColor"), c);
        EXPECT_EQ(colorForKey(*defaults.reopen(), "SelectedStrokeColor"), c); // through the file
    }
}

TEST(myColorSupport, MissingOrUndecodableValuesAreNoColour)
{
    platform::testing::TempUserDefaults defaults;
    EXPECT_EQ(colorForKey(defaults, "SelectedStrokeColor"), std::nullopt);
    // The spelling matters less than the type here: colorForKey takes only a Data value, so a
    // string or a number under the key counts as no colour.
    defaults.set("SelectedStrokeColor", "RGBA 0 0 1 1"); // text, not data
    EXPECT_EQ(colorForKey(defaults, "SelectedStrokeColor"), std::nullopt);
    defaults.set("SelectedStrokeColor", 3);
    EXPECT_EQ(colorForKey(defaults, "SelectedStrokeColor"), std::nullopt);

    // Each text breaks the form `RGBA` plus four numbers: the tag is upper case, single spaces
    // separate the parts, nothing follows the fourth number, and each number is finite and from 0
    // to 1. So 2, -0.5, nan and 1,0 are all refused, and so is a doubled or trailing space.
    for (const std::string& text : std::vector<std::string>{"", "RGBA", "RGBA 1 0 0", "RGBA 1 0 0 1 1", "rgba 1 0 0 1", "RGBA 2 0 0 1",
                                   "RGBA -0.5 0 0 1", "RGBA nan 0 0 1", "RGBA inf 0 0 1", "RGBA 1,0 0 0 1",
                                   "RGBA  1 0 0 1", "RGBA 1 0 0 1 ", "\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@",
                                   std::string(1000, '1')}) {
        SCOPED_TRACE(text);
        // Stored as Data, so the type is right and it is the content that has to be refused.
        defaults.set("SelectedStrokeColor", platform::PropertyList::Data(text.begin(), text.end()));
        EXPECT_EQ(colorForKey(defaults, "SelectedStrokeColor"), std::nullopt);
    }
}

// ---- KVLAddition ----------------------------------------------------------------------------

TEST(KVLAddition, BitmapIsThePictureAs32BitArgb)
{
    QImage argb(4, 3, QImage::Format_ARGB32);
    argb.fill(QColor(10, 20, 30, 40));
    const QImage same = kvl::bitmapRepresentation(argb);
    // constBits() does not detach QImage's shared pixels, so equal pointers show that a picture
    // already in ARGB32 comes back unconverted. Calling bits() on argb would make a copy and break
    // the comparison.
    EXPECT_EQ(same.constBits(), argb.constBits()); // the picture's own pixels, not a copy

    QImage rgb(4, 3, QImage::Format_RGB888);
    // RGB888 has no alpha channel. The conversion fills in 255, which is also the alpha of the
    // three-argument QColor compared below.
    rgb.fill(QColor(200, 100, 50));
    const QImage converted = kvl::bitmapRepresentation(rgb);
    EXPECT_EQ(converted.format(), QImage::Format_ARGB32);
    EXPECT_EQ(converted.size(), rgb.size());
    EXPECT_EQ(converted.pixelColor(2, 1), QColor(200, 100, 50));

    // A null picture gives a null result, so callers have to check for it before they use the
    // pixels.
    EXPECT_TRUE(kvl::bitmapRepresentation(QImage()).isNull());
}

// ---- ZQBorderlessPanel ----------------------------------------------------------------------

TEST(ZQBorderlessPanel, EdgesWithinTwentyPointsSnapToTheVisibleFrame)
{
    // The frame does not start at 0 vertically: y runs from 23 to 23 + 854 = 877, growing
    // downwards, and x from 0 to 1440.
    const platform::Rect visible = makeRect(0, 23, 1440, 854);
    struct Case {
        platform::Rect in;
        platform::Point out;
    };
    // A far edge is measured at origin plus size. For x = 1325 the right edge is 1425, 15 short of
    // 1440, so x becomes 1440 - 100 = 1340. For y = 785 the bottom is 865, 12 short of 877, so y
    // becomes 877 - 80 = 797. At x = 1315 the gap is 25 and nothing moves.
    const Case cases[] = {
        {makeRect(15, 300, 100, 80), {0, 300}},     // left edge 15 away
        {makeRect(20, 300, 100, 80), {0, 300}},     // exactly 20
        {makeRect(25, 300, 100, 80), {25, 300}},    // 25: stays
        {makeRect(-12, 300, 100, 80), {0, 300}},    // a little outside
        {makeRect(1325, 300, 100, 80), {1340, 300}}, // right edge 15 away
        {makeRect(1315, 300, 100, 80), {1315, 300}}, // right edge 25 away
        {makeRect(500, 40, 100, 80), {500, 23}},    // top
        {makeRect(500, 785, 100, 80), {500, 797}},  // bottom
        {makeRect(10, 790, 100, 80), {0, 797}},     // a corner snaps on both axes
    };
    for (const Case& c : cases) {
        const platform::Rect r = ZQBorderlessPanel::constrainFrameRectToVisibleFrame(c.in, visible);
        EXPECT_EQ(r.origin, c.out) << c.in.origin.x << "," << c.in.origin.y;
        // Snapping moves the whole panel and never stretches it, so the size has to come back
        // unchanged on either axis.
        EXPECT_EQ(r.size, c.in.size);
    }
}

TEST(ZQBorderlessPanel, ShownAtTheCursorLevelWithoutTakingTheKeyboard)
{
    ZQBorderlessPanel panel(QRect(100, 100, 120, 60));
    // No show() call comes before this: the constructor itself puts the panel on screen.
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(panel.canBecomeKeyWindow());
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(platform::WindowStack::shared().level(panel), platform::WindowLevel::Cursor);
    // The member function applies the same snap to a visible frame passed in. Both edges are 5
    // away, so both coordinates become 0.
    const platform::Rect snapped = panel.constrainFrameRect(makeRect(5, 5, 120, 60), makeRect(0, 0, 800, 600));
    EXPECT_EQ(snapped.origin, (platform::Point{0, 0}));
}

// ---- ZQTrackingView -------------------------------------------------------------------------

TEST(ZQTrackingView, FilledFramedAndHandingDragsToItsHandler)
{
    int drags = 0;
    QPointF last;
    // The handler refers to the two locals above. They are declared before the owner of the view,
    // so the view is destroyed first and the references stay valid for as long as it lives.
    ZQTrackingView* view = ZQTrackingView::trackingView([&](const QMouseEvent& e) {
        ++drags;
        last = e.position();
    });
    std::unique_ptr<ZQTrackingView> owned(view);
    view->resize(20, 10);
    EXPECT_EQ(view->fillColor(), Color::white());
    EXPECT_FALSE(view->mouseDownCanMoveWindow());

    // QImage does not initialise its pixels here, so the view has to paint each point that is
    // sampled below.
    QImage image(view->size(), QImage::Format_ARGB32);
    view->render(&image);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    // (19, 9) is the last pixel of a 20 by 10 view. The frame must be drawn inside the bounds,
    // since a line at column 20 or row 10 would be cut off.
    EXPECT_EQ(image.pixelColor(19, 9), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(10, 5), QColor(Qt::white));
    view->setFillColor(Color::red());
    view->render(&image);
    EXPECT_EQ(image.pixelColor(10, 5), QColor(Qt::red));

    // A move event names no button of its own. What makes it a drag is the left button in the set
    // of held buttons, the fifth argument.
    QMouseEvent drag(QEvent::MouseMove, QPointF(5, 6), QPointF(5, 6), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drag);
    // The same kind of event with no button held is a hover. The handler is not called, so the
    // count stays 1 and the last position stays (5, 6).
    QMouseEvent hover(QEvent::MouseMove, QPointF(7, 8), QPointF(7, 8), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &hover);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(last, QPointF(5, 6));
}

// ---- postLMouseType -------------------------------------------------------------------------

TEST(postLMouseType, ConnectionIsKeptOnlyOnceOpened)
{
    platform::testing::RecordingEventPoster poster;
    int attempts = 0;
    bool available = false;
    // The opener runs inside get(), not at construction, and reports failure with null. Two calls
    // while it is unavailable therefore count exactly two attempts.
    ServiceConnection connection([&]() -> platform::EventPoster* {
        ++attempts;
        return available ? &poster : nullptr;
    });
    EXPECT_EQ(connection.get(), nullptr);
    EXPECT_EQ(connection.get(), nullptr);
    EXPECT_EQ(attempts, 2); // a failure keeps nothing: every call tries again
    available = true;
    EXPECT_EQ(connection.get(), &poster);
    EXPECT_EQ(connection.get(), &poster);
    EXPECT_EQ(attempts, 3); // kept once opened
}

TEST(postLMouseType, EventDataByType)
{
    platform::testing::RecordingEventPoster poster;
    ServiceConnection connection([&] { return &poster; });
    postLMouseType(connection, platform::Point{10.9f, 20.9f}, 1);
    postLMouseType(connection, platform::Point{11, 21}, 6);
    // Coordinates lose their fraction towards zero, so 10.9 becomes 10 and -3.5 becomes -3, and
    // then wrap to 16 signed bits: 40000 - 65536 = -25536.
    postLMouseType(connection, platform::Point{40000, -3.5f}, 2);
    postLMouseType(connection, platform::Point{1, 1}, 0);  // no mouse event: nothing
    postLMouseType(connection, platform::Point{1, 1}, 42); // nothing
    using T = platform::MouseEventType;
    // Types 1, 6 and 2 map to down, dragged and up. Down and dragged share the same last three
    // numbers, and only up differs. The two unknown types leave no entry, so three are expected
    // from five calls.
    const std::vector<platform::MouseEvent> expected{
        {T::LeftDown, {10, 20}, 1, 1, 255},
        {T::LeftDragged, {11, 21}, 1, 1, 255},
        {T::LeftUp, {-25536, -3}, 1, 0, 128},
    };
    EXPECT_EQ(poster.mouseEvents(), expected);
}

TEST(postLMouseType, ThroughTheServerPostsOnlyWithAConnection)
{
    platform::testing::RecordingEventPoster poster;
    platform::Services::Override<platform::EventPoster> usePoster(poster);
    auto& server = platform::ZQIOServiceMatchingServer::defaultServer();

    poster.setConnected(false);
    // The connection used through the server outlives a single call and test. Without the reset,
    // one kept earlier would be returned although the poster is now disconnected.
    resetServiceConnection();
    EXPECT_EQ(serviceConnection(server), nullptr);
    postLMouseType(server, platform::Point{5, 5}, 1);
    poster.setConnected(true);
    EXPECT_EQ(serviceConnection(server), &poster); // the failed attempt kept nothing
    postLMouseType(server, platform::Point{5, 5}, 2);
    // The press posted while disconnected was dropped, not queued: after reconnecting, only the
    // release arrives.
    ASSERT_EQ(poster.mouseEvents().size(), 1u);
    EXPECT_EQ(poster.mouseEvents()[0].type, platform::MouseEventType::LeftUp);
    resetServiceConnection(); // the poster goes with this test
}
