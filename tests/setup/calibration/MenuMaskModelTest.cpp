// The touch-area editor's rules without a window: the hit order, clicks and drags within the
// margins, the restore at mouse up, the hidden outline and the hidden commands, and the digit
// keys of older models.
#include "setup/calibration/MaskEditorState.h"
#include "setup/calibration/MenuMaskModel.h"
#include "setup/calibration/TouchAreaState.h"
#include "setup/device/LinkState.h"

#include <gtest/gtest.h>

#include <string>

namespace tessivane::calib {
namespace {

using Actions = std::vector<MaskKeyAction>;

// An editing space of 960 x 540 with the points on a rectangle inset by 100.
struct MaskEditorFixture {
    MaskEditorFixture()
    {
        resetMaskEditorState();
        tables.maskEditorWidth = 960;
        tables.maskEditorHeight = 540;
        PointSet<EditorPtUp> p{{{100, 440}, {480, 440}, {860, 440}, {860, 270}, {860, 100}, {480, 100}, {100, 100}, {100, 270}}};
        tables.touchAreaPoints = p;
        tables.touchAreaBackup = p;
    }
    ~MaskEditorFixture() { resetMaskEditorState(); }

    EditorPtUp point(int k) const { return std::get<0>(tables.touchAreaPoints)[static_cast<std::size_t>(k - 1)]; }
    void setPoint(int k, EditorPtUp at)
    {
        std::get<0>(tables.touchAreaPoints)[static_cast<std::size_t>(k - 1)] = at;
        std::get<0>(tables.touchAreaBackup)[static_cast<std::size_t>(k - 1)] = at;
    }
    // A drawing with the outline shown: the model learns the device and its box size (15 x 15).
    void showOutline(MaskDevice d = kEightPoint)
    {
        maskOutlineVisible = 1;
        ASSERT_TRUE(model.draw(d, tables));
    }
    void click(EditorPtUp at)
    {
        model.mouseDown(at, tables);
        model.mouseUp(tables);
        link::points.maskDragActive = 0;
    }

    static constexpr MaskDevice kEightPoint{1280, 1296, 1, 1, 1};
    static constexpr MaskDevice kOlder{1024, 1296, 0, 1, 1};
    TouchAreaTables tables;
    MenuMaskModel model;
};

class MenuMaskModelTest : public ::testing::Test, public MaskEditorFixture {};

TEST_F(MenuMaskModelTest, OverlappingBoxesAreHitInTheOrderOfTheCornersFirst)
{
    struct Case {
        int a, b;     // the two points put on one place
        int expected;
    } cases[] = {{1, 2, 1}, {2, 3, 3}, {7, 2, 7}, {2, 8, 2}, {6, 4, 4}, {8, 5, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE("P" + std::to_string(c.a) + " on P" + std::to_string(c.b));
        MaskEditorFixture fresh;
        fresh.setPoint(c.a, {300, 300});
        fresh.setPoint(c.b, {303, 302});
        fresh.showOutline();
        EXPECT_EQ(fresh.model.mouseDown({301, 301}, fresh.tables), std::optional<int>(c.expected));
        EXPECT_EQ(fresh.model.currentPoint(), c.expected);
    }
}

TEST_F(MenuMaskModelTest, ClicksOutsideTheBoxesMoveTheSelectedPointWhenInsideTheMargins)
{
    struct Case {
        EditorPtUp at;
        EditorPtUp expected;   // where P3 ends
        bool red;              // the drawing shows the drag as out of the area
    } cases[] = {
        {{500, 300}, {500, 300}, false},
        {{2.5, 300}, {2.5, 300}, false},
        {{2, 300}, {860, 300}, true},        // on the margin counts as outside: only y moves
        {{958, 300}, {860, 300}, true},
        {{957.5, 537.5}, {957.5, 537.5}, false},
        {{500, 538}, {500, 440}, true},
        {{500, 2}, {500, 440}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + ", " + std::to_string(c.at.y));
        MaskEditorFixture fresh;
        selectedMaskPoint = 3;
        fresh.showOutline();
        EXPECT_EQ(fresh.model.mouseDown(c.at, fresh.tables), std::nullopt);
        EXPECT_EQ(fresh.point(3), c.expected);
        EXPECT_EQ(fresh.model.draw(kEightPoint, fresh.tables)->outlineRed, c.red);
    }
}

TEST_F(MenuMaskModelTest, ADragThatLeavesTheAreaFreezesThePointAndMouseUpRestoresIt)
{
    showOutline();
    model.mouseDown({101, 441}, tables);   // on P1's box: P1 is current and moves there
    EXPECT_EQ(model.currentPoint(), 1);
    model.mouseDragged({150, 400}, tables);
    EXPECT_EQ(point(1), (EditorPtUp{150, 400}));
    model.mouseDragged({1.5, 380}, tables);   // out in x
    EXPECT_EQ(point(1), (EditorPtUp{150, 400}));
    EXPECT_EQ(maskDragOutX.load(), 1.0);
    EXPECT_EQ(maskDragOutY.load(), 1.0);
    model.mouseDragged({200, 380}, tables);   // back in: it does not follow again
    EXPECT_EQ(point(1), (EditorPtUp{150, 400}));
    EXPECT_TRUE(model.draw(kEightPoint, tables)->outlineRed);
    model.mouseUp(tables);
    EXPECT_EQ(point(1), (EditorPtUp{100, 440}));   // where it was before the press
    EXPECT_EQ(maskDragOutX.load(), 0.0);
    EXPECT_FALSE(model.draw(kEightPoint, tables)->outlineRed);

    // A drag that stays inside is kept, and becomes the backup.
    link::points.maskDragActive = 0;
    model.mouseDown({101, 441}, tables);
    model.mouseDragged({140, 420}, tables);
    model.mouseUp(tables);
    EXPECT_EQ(point(1), (EditorPtUp{140, 420}));
    EXPECT_EQ(std::get<0>(tables.touchAreaBackup)[0], (EditorPtUp{140, 420}));
}

TEST_F(MenuMaskModelTest, NothingMovesUntilTheFirstDrawingWithTheOutlineShown)
{
    // Hidden by the edition: no drawing, no box, no current point.
    EXPECT_EQ(model.draw(kEightPoint, tables), std::nullopt);
    click({101, 441});
    click({500, 300});
    EXPECT_EQ(point(1), (EditorPtUp{100, 440}));
    EXPECT_EQ(model.currentPoint(), 0);
    // The digits map as for an older model until the device is known.
    EXPECT_EQ(model.keyDown(MaskKey::Digit, 3), (Actions{{MaskKeyAction::PointNumber, 5}}));

    // § then O shows the outline; after the drawing a click moves the selected point.
    EXPECT_EQ(model.keyDown(MaskKey::Section), Actions{});
    EXPECT_EQ(model.keyDown(MaskKey::O), (Actions{{MaskKeyAction::Keywork, 31}}));
    EXPECT_EQ(maskOutlineVisible.load(), 1);
    ASSERT_TRUE(model.draw(kEightPoint, tables));
    click({500, 300});
    EXPECT_EQ(point(1), (EditorPtUp{500, 300}));
}

TEST_F(MenuMaskModelTest, TheDrawingFollowsTheModelsPoints)
{
    selectedMaskPoint = 2;
    showOutline(kOlder);
    auto d = model.draw(kOlder, tables);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->outline, (std::vector<EditorPtUp>{point(1), point(3), point(5), point(7), point(1)}));
    ASSERT_EQ(d->hitBoxes.size(), 4u);
    EXPECT_EQ(d->selected, (MaskBox{852.5, 432.5, 15, 15}));   // device point 2 is P3
    EXPECT_EQ(model.currentPoint(), 3);

    selectedMaskPoint = 9;
    d = model.draw({1280, 1296, 1, 2, 1.5f}, tables);
    EXPECT_EQ(d->outline.size(), 9u);
    EXPECT_EQ(d->selected, (MaskBox{85, 258.75, 30, 22.5}));   // P8, boxes of 15 rx x 15 ry
}

TEST_F(MenuMaskModelTest, KeysAndTheHiddenCommands)
{
    struct Case {
        const char* name;
        std::vector<std::pair<MaskKey, int>> keys;
        Actions expected;
        int prefixAfter;
    } cases[] = {
        {"Escape", {{MaskKey::Escape, 0}}, {{MaskKeyAction::CloseEditor}}, 0},
        {"Escape after the prefix", {{MaskKey::Section, 0}, {MaskKey::Escape, 0}}, {{MaskKeyAction::CloseEditor}}, 0},
        {"Return", {{MaskKey::Return, 0}}, {{MaskKeyAction::Keywork, 36}}, 0},
        {"F2", {{MaskKey::F2, 0}}, {{MaskKeyAction::Keywork, 120}}, 0},
        {"prefix, prefix, R", {{MaskKey::Section, 0}, {MaskKey::Section, 0}, {MaskKey::R, 0}}, {{MaskKeyAction::ResetSettings}}, 0},
        {"R alone", {{MaskKey::R, 0}}, {}, 0},
        {"prefix, other, R", {{MaskKey::Section, 0}, {MaskKey::Other, 0}, {MaskKey::R, 0}}, {}, 0},
        {"prefix armed", {{MaskKey::Section, 0}}, {}, 1},
        {"prefix, digit", {{MaskKey::Section, 0}, {MaskKey::Digit, 8}}, {{MaskKeyAction::PointNumber, 8}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetMaskEditorState();
        MenuMaskModel m;
        Actions all;
        for (auto [key, digit] : c.keys)
            for (const auto& a : m.keyDown(key, digit))
                all.push_back(a);
        EXPECT_EQ(all, c.expected);
        EXPECT_EQ(maskPrefixArmed.load(), c.prefixAfter);
    }
}

TEST_F(MenuMaskModelTest, DigitsNameTheCornersOnOlderModelsAndThePointOnNewerOnes)
{
    const int older[] = {1, 3, 5, 7, 5, 6, 7, 8};
    for (int digit = 1; digit <= 8; ++digit) {
        SCOPED_TRACE(digit);
        MenuMaskModel m;
        maskOutlineVisible = 1;
        m.draw(kOlder, tables);
        EXPECT_EQ(m.keyDown(MaskKey::Digit, digit), (Actions{{MaskKeyAction::PointNumber, older[digit - 1]}}));
        MenuMaskModel n;
        n.draw(kEightPoint, tables);
        EXPECT_EQ(n.keyDown(MaskKey::Digit, digit), (Actions{{MaskKeyAction::PointNumber, digit}}));
    }
}

} // namespace
} // namespace tessivane::calib
