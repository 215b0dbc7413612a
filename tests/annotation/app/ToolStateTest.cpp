// The delegate's tool state: the defaults observer with pens, marker and widths, colour picks,
// the width-button titles, cursors and status pictures, and reverting to the defaults.
#include "Quillray3AppDelegateFixture.h"

#include "annotation/app/TextColor.h"
#include "annotation/app/ToolStateRules.h"
#include "annotation/app/UWPanel.h"
#include "annotation/app/myColorSupport.h"

#include "platform/desktop/ColorPanel.h"
#include "platform/desktop/WindowStack.h"

#include <QAbstractButton>
#include <QDir>
#include <QImage>

#include <cmath>

namespace apptest {
namespace {

using platform::Color;
using quillray::SelectedShapeKey;
using quillray::SelectedStrokeColorKey;
using quillray::SelectedToolKey;
using quillray::SelectedWidthKey;

// The start-up with the cursor and status pictures the tool state names, made here in a
// resource folder of the test's own (each picture twice its hot spot, so it has a centre).
class ToolStateTest : public Quillray3AppDelegateFixture {
protected:
    // The order of these three members matters. The folder must exist before makePictures fills
    // it, and the bundle before the override refers to it. Destruction runs backwards, so the
    // override ends before the bundle and the folder go. All of this happens before SetUp, so the
    // start-up already finds the pictures.
    QTemporaryDir pictures;
    platform::Bundle pictureBundle{makePictures(pictures), dataFolder.path().toStdString()};
    platform::Services::Override<platform::Bundle> usePictures{pictureBundle};

    // Static because it runs while the fixture is still being constructed: it works only on the
    // folder passed in, and returns its path as the bundle's resource path.
    static std::string makePictures(const QTemporaryDir& dir)
    {
        const std::pair<const char*, int> sizes[] = {
            {"cursor_pen", 16},       {"status_select", 16},     {"eraser_cursor_2", 18},
            {"eraser_cursor_4", 34},  {"eraser_cursor_6", 50},   {"eraser_cursor_8", 66},
            {"eraser_cursor_10", 82}, {"eraser_cursor_20", 112}, {"status_mouse", 16},
            {"status_red", 16},       {"status_green", 16},     {"status_blue", 16},
            {"status_marker", 16},    {"status_shape", 16},     {"status_eraser", 16},
        };
        for (const auto& [name, side] : sizes) {
            QImage image(side, side, QImage::Format_ARGB32);
            image.fill(QColor(10, 20, side, 255));
            image.save(dir.filePath(QString(name) + ".png"));
        }
        return dir.path().toStdString();
    }

    void SetUp() override
    {
        // The colour panel is shared by the whole process, so one left open by an earlier test
        // would still be visible here. It is hidden before the start-up and again after the
        // tear-down.
        platform::ColorPanel::shared().orderOut();
        Quillray3AppDelegateFixture::SetUp();
    }
    void TearDown() override
    {
        Quillray3AppDelegateFixture::TearDown();
        platform::ColorPanel::shared().orderOut();
    }

    std::optional<Color> storedColor() const { return quillray::colorForKey(defaults, SelectedStrokeColorKey); }
    float width() const { return defaults.floatValue(SelectedWidthKey); }
    // A missing button gives an empty title, so a comparison fails with a message instead of
    // dereferencing null.
    QString title(QAbstractButton* button) const { return button ? button->text() : QString(); }
    // A top-level window whose cursor was unset shows the plain arrow.
    bool overlayHasCursor() const { return overlay().cursor().shape() != Qt::ArrowCursor; }
};

TEST_F(ToolStateTest, StartsWithTheMouseToolAndItsPicture)
{
    EXPECT_EQ(defaults.integer(SelectedToolKey), 1);
    // The shape after start-up is 1, not the registered 0 that setToDefault brings back.
    EXPECT_EQ(defaults.integer(SelectedShapeKey), 1);
    EXPECT_EQ(width(), 10.0f);
    EXPECT_EQ(storedColor(), Color::blue());
    EXPECT_EQ(delegate->statusPictureName, "status_mouse");
    ASSERT_NE(statusBar.lastItem(), nullptr);
    EXPECT_FALSE(statusBar.lastItem()->icon().isNull());
    EXPECT_EQ(title(delegate->colorButton), "10");
    EXPECT_FALSE(delegate->currentCursor);
    EXPECT_EQ(delegate->userDefaults().string(quillray::userImageSavePathKey),
              QDir::homePath().toStdString() + "/Pictures/");
}

TEST_F(ToolStateTest, PenMarkerPenKeepsThePenWidth)
{
    // Writing the tool key is all a tool change takes: the observer then stores the pen's colour
    // and changes the status picture.
    setDefault(SelectedToolKey, std::int64_t{2});
    EXPECT_EQ(storedColor(), Color::red());
    EXPECT_EQ(delegate->statusPictureName, "status_red");
    setDefault(SelectedWidthKey, 6.0);
    EXPECT_EQ(title(delegate->colorButton), "06");

    // The marker brings its own width and colour. The pen's 6 moves into lastPenWidth before 20 is
    // written over it, and the title follows the new width.
    setDefault(SelectedToolKey, std::int64_t{5});
    EXPECT_EQ(width(), 20.0f);
    EXPECT_EQ(storedColor(), (Color{1, 1, 0, 0.5f}));
    EXPECT_EQ(title(delegate->colorButton), "20");
    EXPECT_EQ(delegate->statusPictureName, "status_marker");
    EXPECT_EQ(delegate->lastPenWidth, 6.0f);

    // The marker's width survives the other tools; choosing the marker again keeps the width
    // saved the first time.
    setDefault(SelectedToolKey, std::int64_t{7});
    // The eraser has no width of its own: it reads the 20 the marker left, which gives a diameter
    // of 55.
    EXPECT_EQ(delegate->currentEraserWidth(), 55.0f);
    setDefault(SelectedToolKey, std::int64_t{5});
    EXPECT_EQ(delegate->lastPenWidth, 6.0f);

    setDefault(SelectedToolKey, std::int64_t{4});
    EXPECT_EQ(width(), 6.0f);
    EXPECT_EQ(storedColor(), Color::blue());
    EXPECT_EQ(title(delegate->colorButton), "06");
    // Going back to a pen uses up the saved width. If it stayed, a later change of pen would
    // restore 6 again over a width chosen in between.
    EXPECT_FALSE(delegate->lastPenWidth);
    EXPECT_EQ(delegate->statusPictureName, "status_blue");

    // Without a saved width a pen keeps the current one.
    setDefault(SelectedToolKey, std::int64_t{3});
    EXPECT_EQ(width(), 6.0f);
    EXPECT_EQ(storedColor(), Color::green());
}

TEST_F(ToolStateTest, MarkerThenEraserGivesTheWidestEraser)
{
    setDefault(SelectedToolKey, std::int64_t{5});
    setDefault(SelectedToolKey, std::int64_t{7});
    EXPECT_EQ(delegate->statusPictureName, "status_eraser");
    EXPECT_EQ(delegate->currentEraserWidth(), 55.0f);
    // The size is that of the picture made for width 20, 112 pixels a side, and its hot spot (56,
    // 56) is the centre. QCursor counts the hot spot within the pixmap, so both must come from the
    // same picture.
    EXPECT_EQ(delegate->imageForEraser().size(), QSize(112, 112));
    EXPECT_EQ(delegate->offsetForEraserCursorImage(), (platform::Point{56, 56}));
    delegate->refreshCursor();
    ASSERT_TRUE(delegate->currentCursor);
    EXPECT_EQ(delegate->currentCursor->hotSpot(), QPoint(56, 56));
    EXPECT_EQ(delegate->currentCursor->pixmap().size(), QSize(112, 112));
}

TEST_F(ToolStateTest, AWidthFromOutsideThePanelCountsAsTwenty)
{
    setDefault(SelectedToolKey, std::int64_t{7});
    // 7 is not one of the listed widths, so the title and the cursor are those of 20, while the
    // diameter is computed from the number itself: 4 * 7 = 28.
    setDefault(SelectedWidthKey, 7.0);
    EXPECT_EQ(title(delegate->colorButton), "20");
    EXPECT_EQ(delegate->currentEraserWidth(), 28.0f);
    EXPECT_EQ(delegate->imageForEraser().size(), QSize(112, 112));
    EXPECT_EQ(delegate->offsetForEraserCursorImage(), (platform::Point{56, 56}));

    setDefault(SelectedWidthKey, 6.0);
    // A listed width brings the three back together: diameter 4 * 6 = 24, the 50 pixel picture and
    // its centre (25, 25).
    EXPECT_EQ(delegate->currentEraserWidth(), 24.0f);
    EXPECT_EQ(delegate->imageForEraser().size(), QSize(50, 50));
    delegate->refreshCursor();
    ASSERT_TRUE(delegate->currentCursor);
    EXPECT_EQ(delegate->currentCursor->hotSpot(), QPoint(25, 25));
}

TEST_F(ToolStateTest, AWidthNoPenCanDrawReadsAsTheRegisteredWidthLoggedOnce)
{
    setDefault(SelectedToolKey, std::int64_t{2});
    // A usable width is above 0 and at most 20, as the marker's own 20 still counts. Each value
    // here reads as 10, so the title is 10 and the eraser's diameter is 4 * 10 = 40.
    for (const double stored : {std::nan(""), 1e300, -4.0, 0.0, 21.0}) {
        // The log is emptied for each value, so the count below covers this value alone.
        log.clear();
        setDefault(SelectedWidthKey, stored);
        EXPECT_EQ(delegate->currentStrokePenWidth(), 10.0f) << stored;
        EXPECT_EQ(delegate->currentStrokePenWidth(), 10.0f) << stored;
        EXPECT_EQ(title(delegate->colorButton), "10") << stored;
        EXPECT_EQ(delegate->currentEraserWidth(), 40.0f) << stored;
        int warnings = 0;
        for (const auto& line : log.lines())
            warnings += line.text.find("SelectedWidth") != std::string::npos ? 1 : 0;
        // The width has been read several times by now, directly and for the title and the eraser,
        // and still only one line may name the key.
        EXPECT_EQ(warnings, 1) << stored;
        // A good width in between lets the next bad one be logged again.
        setDefault(SelectedWidthKey, 4.0);
        EXPECT_EQ(delegate->currentStrokePenWidth(), 4.0f);
    }
}

TEST_F(ToolStateTest, AWidthChoiceClosesTheWidthAndColourPanels)
{
    delegate->orderFrontColorAndWidthPanel(nullptr);
    ASSERT_TRUE(delegate->widthPanel->isVisible());
    ASSERT_TRUE(platform::ColorPanel::shared().isVisible());
    // The panels close because the stored width changed. The observer does it, so no click in the
    // width panel is needed.
    setDefault(SelectedWidthKey, 4.0);
    EXPECT_FALSE(delegate->widthPanel->isVisible());
    EXPECT_FALSE(platform::ColorPanel::shared().isVisible());
    EXPECT_EQ(title(delegate->colorButton), "04");
}

TEST_F(ToolStateTest, APickedColourIsHalfTransparentWithTheMarkerOnly)
{
    const Color picked{0.25f, 0.5f, 0.75f, 1};
    setDefault(SelectedToolKey, std::int64_t{5});
    delegate->orderFrontColorAndWidthPanel(nullptr);
    platform::ColorPanel::shared().simulatePick(picked);
    // The pick had alpha 1 and is stored with 0.5, so this is the colour the marker draws with.
    // Storing it also closes both panels.
    EXPECT_EQ(storedColor(), picked.withAlpha(0.5f));
    EXPECT_FALSE(delegate->widthPanel->isVisible());
    EXPECT_FALSE(platform::ColorPanel::shared().isVisible());

    setDefault(SelectedToolKey, std::int64_t{2});
    // The tool change has just stored the pen's red, and the pick replaces it. This pick comes
    // without opening the panel again, and with a pen its alpha stays 1.
    platform::ColorPanel::shared().simulatePick(picked);
    EXPECT_EQ(storedColor(), picked);
    EXPECT_EQ(delegate->currentPenColor(), picked);
}

TEST_F(ToolStateTest, ColourWellOpensThePanelWithThePenColour)
{
    setDefault(SelectedToolKey, std::int64_t{3});
    delegate->colorWellClick(nullptr);
    EXPECT_TRUE(platform::ColorPanel::shared().isVisible());
    // The panel takes over the green that choosing tool 3 has just stored.
    EXPECT_EQ(platform::ColorPanel::shared().color(), Color::green());
}

TEST_F(ToolStateTest, CursorOfEachTool)
{
    struct Case {
        std::int64_t tool;
        std::optional<Qt::CursorShape> shape; // nullopt: no cursor at all
        QPoint hotSpot;
    };
    // The marker's row must stay ahead of the eraser's. With the width of 10 from the start-up,
    // the eraser would have the hot spot (41, 41) instead of (56, 56).
    const Case cases[] = {
        {2, Qt::BitmapCursor, {0, 0}},   {5, Qt::BitmapCursor, {0, 0}},
        {6, Qt::CrossCursor, {}},        {20, Qt::BitmapCursor, {8, 6}},
        {7, Qt::BitmapCursor, {56, 56}}, {1, std::nullopt, {}},
        {8, std::nullopt, {}},
    };
    // The eraser follows the width, which the marker has set to 20.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        setDefault(SelectedToolKey, c.tool);
        // The tool's cursor shows as soon as the tool is chosen, before any press.
        EXPECT_EQ(delegate->currentCursor.has_value(), c.shape.has_value());
        EXPECT_EQ(overlayHasCursor(), c.shape.has_value());
        delegate->refreshCursor(); // what every press does
        if (!c.shape) {
            EXPECT_FALSE(delegate->currentCursor);
            EXPECT_FALSE(overlayHasCursor());
            continue;
        }
        ASSERT_TRUE(delegate->currentCursor);
        EXPECT_EQ(delegate->currentCursor->shape(), *c.shape);
        EXPECT_TRUE(overlayHasCursor());
        EXPECT_EQ(overlay().cursor().shape(), *c.shape);
        if (*c.shape == Qt::BitmapCursor) {
            // Only a bitmap cursor has a hot spot from the table, so the crosshair is left out of
            // this check.
            EXPECT_EQ(delegate->currentCursor->hotSpot(), c.hotSpot);
        }
        // A second refresh replaces the cursor, it does not stack a second one.
        delegate->refreshCursor();
        // By now the cursor has been set three times, by the tool change and by two refreshes. A
        // single clear must remove it, which would fail if each refresh added one on top.
        delegate->clearCursor();
        EXPECT_FALSE(delegate->currentCursor);
        EXPECT_FALSE(overlayHasCursor());
        // The cursor is put back so that the next tool starts with one showing, which it has to
        // replace or, for tools without a cursor, remove.
        delegate->refreshCursor();
    }
}

TEST_F(ToolStateTest, WidthTitleGoesToTheButtonOfTheBarInUse)
{
    setDefault(SelectedWidthKey, 8.0);
    struct Case {
        bool horizontal;
        bool whiteBoard;
        // A pointer to member lets the table name an outlet without a delegate. It is applied to
        // the running one inside the loop.
        quillray::MainToolBarOutlet<QAbstractButton> Delegate::*button;
    };
    const Case cases[] = {
        {true, true, &Delegate::whiteTopBroadColorButton},
        {true, false, &Delegate::colorTopButton},
        {false, true, &Delegate::whiteBroadColorButton},
        {false, false, &Delegate::colorButton},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << c.whiteBoard);
        QAbstractButton* button = (*delegate).*c.button;
        ASSERT_NE(button, nullptr);
        // The placeholder shows that this button was written to: the observer has already run for
        // width 8, and an old "08" would pass the check unnoticed.
        button->setText("--");
        // The flags are set directly, without switching bars, so nothing refreshes the title until
        // refreshColorButton is called.
        delegate->isRLTBpanelMode = c.horizontal;
        delegate->isWhiteBoardMode = c.whiteBoard;
        delegate->refreshColorButton();
        EXPECT_EQ(button->text(), "08");
        // textColor has a value for a titled button only after setTextColor, so the refresh must
        // colour the title each time it sets it.
        EXPECT_EQ(quillray::textColor(*button), Color::white());
    }
}

TEST_F(ToolStateTest, SetToDefaultBringsBackTheRegisteredValues)
{
    // The marker also stores a width of 20 and half-transparent yellow, so together with the shape
    // each of the four values differs from its registered one before the reset.
    setDefault(SelectedToolKey, std::int64_t{5});
    setDefault(SelectedShapeKey, std::int64_t{3});
    delegate->setToDefault(nullptr);
    EXPECT_EQ(defaults.integer(SelectedToolKey), 1);
    EXPECT_EQ(width(), 10.0f);
    EXPECT_EQ(defaults.integer(SelectedShapeKey), 0);
    EXPECT_EQ(storedColor(), Color::blue());
    // The observers ran as for any change.
    EXPECT_EQ(delegate->statusPictureName, "status_mouse");
    EXPECT_EQ(title(delegate->colorButton), "10");
    EXPECT_TRUE(clickThrough());
}

TEST_F(ToolStateTest, AStoredColourThatIsNoColourDrawsBlue)
{
    // The first value has the right type but bytes that do not parse, the second is text instead
    // of data. colorForKey gives no colour for either, and currentPenColor then answers with blue.
    defaults.set(SelectedStrokeColorKey, platform::PropertyList(platform::PropertyList::Data{0xde, 0xad}));
    EXPECT_EQ(delegate->currentPenColor(), Color::blue());
    defaults.set(SelectedStrokeColorKey, platform::PropertyList("not data"));
    EXPECT_EQ(delegate->currentPenColor(), Color::blue());
}

TEST_F(ToolStateTest, ToolChangeHidesThePanelsAndSetsClickThrough)
{
    delegate->orderFrontColorAndWidthPanel(nullptr);
    // The shape panel opens last and is the one asserted, so the tool change has an open panel to
    // hide.
    delegate->shapeCellClick(nullptr);
    ASSERT_TRUE(delegate->shapePanel->isVisible());
    setDefault(SelectedToolKey, std::int64_t{2});
    EXPECT_FALSE(delegate->shapePanel->isVisible());
    EXPECT_FALSE(delegate->widthPanel->isVisible());
    EXPECT_FALSE(platform::ColorPanel::shared().isVisible());
    // With a pen the overlay must receive the mouse itself. With the mouse tool, 1, the clicks go
    // through it again.
    EXPECT_FALSE(clickThrough());
    setDefault(SelectedToolKey, std::int64_t{1});
    EXPECT_TRUE(clickThrough());
}

} // namespace
} // namespace apptest
