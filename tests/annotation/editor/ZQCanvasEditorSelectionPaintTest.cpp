// What the editor shows after the user changes the selection or drags it: the pixels it has
// painted, a part at a time as the marks of each event asked, are those of a new editor drawing
// the same page with the same selection from nothing; and another view of the page shows the
// graphics where they now are.
#include "tests/annotation/editor/EditorTestSupport.h"

#include "annotation/editor/ZQBoxGraphicHandle.h"
#include "annotation/editor/ZQSelectionTool.h"
#include "annotation/model/ZQPenGraphic.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

using namespace quillray;
using editortest::TestDelegate;
using platform::makeRect;

namespace {

std::shared_ptr<ZQPenGraphic> pen(float x, float y, float width, float wave = 4, float strokeWidth = 3)
{
    auto g = ZQGraphic::create<ZQPenGraphic>(makeRect(0, 0, 1, 1));
    g->setErasable(true);
    g->setStrokeWidth(strokeWidth); // 3: wide enough for the selected stroke's white core
    g->setStrokeColor(platform::Color::red());
    platform::BezierPath path;
    path.moveTo({x, y});
    for (int k = 1; k <= 6; ++k)
        path.lineTo({x + width / 6 * float(k), y + wave * std::sin(float(k))});
    g->updateWithPath(path);
    g->setWantsLayer(true);
    return g;
}

// An editor on screen as in the program: the shell's handles and the selection tool, focus
// rings on. It paints only what each event marked, between the events of a gesture too.
struct ShownEditor {
    editortest::TestPage& p;
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(p);
    TestDelegate delegate;
    std::shared_ptr<ZQSelectionTool> tool = std::make_shared<ZQSelectionTool>();

    explicit ShownEditor(editortest::TestPage& page)
        : p(page)
    {
        using Op = TestDelegate::Op;
        delegate.answered = {Op::GraphicHandlesForGraphic, Op::GraphicToolForEvent};
        delegate.tool = tool;
        delegate.handles = [](ZQGraphic*) { return allBoxGraphicHandles(); };
        editor->setDelegate(&delegate);
        editor->setDrawFocusRingOnSelectedGraphic(true);
        editor->show();
        paint();
    }
    static void paint() { QCoreApplication::processEvents(); }
    // The pixels on screen, as the paints so far left them.
    QImage onScreen() const
    {
        paint();
        QScreen* screen = editor->screen();
        const QPixmap shot = screen ? screen->grabWindow(editor->winId()) : QPixmap();
        return shot.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
};

// A page of 400 x 300: 24 overlapping pens in the upper part, one long pen alone on the bottom
// band to grab, and one pen across x = 200, the edge of the partial lasso.
// strokeWidth: of every pen (2 and less: no highlight, which only the selecting editor shows).
struct Scene {
    editortest::TestPage p{{400, 300}};
    ShownEditor shown{p};
    std::shared_ptr<ZQPenGraphic> longPen;
    std::shared_ptr<ZQPenGraphic> acrossEdge;

    explicit Scene(float strokeWidth = 3)
    {
        p.undo->disableUndoRegistration();
        for (int i = 0; i < 24; ++i)
            p.page->contentGraphic()->addSubgraphic(
                pen(30 + float((i * 37) % 300), 30 + float((i * 53) % 180), 40, 4, strokeWidth));
        acrossEdge = pen(185, 215, 30, 2, strokeWidth);
        p.page->contentGraphic()->addSubgraphic(acrossEdge);
        longPen = pen(60, 270, 280, 0, strokeWidth);
        p.page->contentGraphic()->addSubgraphic(longPen);
        p.undo->enableUndoRegistration();
        p.settle();
        ShownEditor::paint();
    }
    ZQCanvasEditor& editor() { return *shown.editor; }
    bool sawPicture = false;

    void press(double x, double y, const std::shared_ptr<ZQScriptedEventSource>& source, std::uint32_t modifiers = 0)
    {
        // Each follow-up event is answered once the view has painted what the previous one
        // marked; whether the editor showed the selection as a dragged picture meanwhile is noted.
        source->beforeEachAnswer = [this] {
            ShownEditor::paint();
            if (editor().showsDraggedPicture())
                sawPicture = true;
        };
        shown.tool->setEventSource(source);
        editor().mouseDownEventSourceTool(editortest::press(x, y, modifiers), source.get(), shown.tool);
        p.endEvent();
        ShownEditor::paint();
    }
    void click(double x, double y, std::uint32_t modifiers = 0)
    {
        auto source = std::make_shared<ZQScriptedEventSource>();
        source->up(x, y, modifiers);
        press(x, y, source, modifiers);
    }
    // A lasso from (x0, y0) round the rectangle to (x1, y1), in steps of 20.
    void lasso(double x0, double y0, double x1, double y1)
    {
        auto source = std::make_shared<ZQScriptedEventSource>();
        for (double x = x0; x < x1; x += 20)
            source->drag(x, y0);
        for (double y = y0; y < y1; y += 20)
            source->drag(x1, y);
        for (double x = x1; x > x0; x -= 20)
            source->drag(x, y1);
        for (double y = y1; y > y0; y -= 20)
            source->drag(x0, y);
        source->up(x0, y0);
        press(x0, y0, source);
    }
    // The long pen grabbed a quarter along and dragged by (dx, dy) in ten motions.
    void dragLongPen(double dx, double dy)
    {
        const double x = 130, y = 270;
        auto source = std::make_shared<ZQScriptedEventSource>();
        for (int k = 1; k <= 10; ++k)
            source->drag(x + dx * k / 10, y + dy * k / 10);
        source->up(x + dx, y + dy);
        press(x, y, source);
    }
    std::set<ZQGraphic*> selection()
    {
        std::set<ZQGraphic*> out;
        for (const auto& g : editor().selectedGraphics())
            out.insert(g.get());
        return out;
    }
};

// How many pixels differ between the two pictures (of one size).
int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// A new editor showing the scene's page with the selection, drawn from nothing.
QImage drawnAfresh(Scene& s, const std::vector<std::shared_ptr<ZQGraphic>>& selection)
{
    ShownEditor fresh(s.p);
    fresh.editor->setSelectedGraphics(selection);
    return fresh.onScreen();
}

} // namespace

TEST(ZQCanvasEditorSelectionPaint, WhatIsPaintedAfterEachChangeIsTheSelectionDrawnAfresh)
{
    struct Case {
        const char* name;
        std::function<void(Scene&)> before;
        std::function<void(Scene&)> operation;
        // Whether the operation drags the selection as one picture.
        bool picture = false;
    };
    const std::vector<Case> cases = {
        {"click on a pen", [](Scene&) {}, [](Scene& s) { s.click(31, 30); }},
        {"shift-click adds a pen", [](Scene& s) { s.click(31, 30); }, [](Scene& s) { s.click(130, 270, ZQShiftKeyMask); }},
        {"lasso around all", [](Scene&) {}, [](Scene& s) { s.lasso(5, 5, 395, 295); }},
        {"lasso around the left half", [](Scene&) {}, [](Scene& s) { s.lasso(5, 5, 200, 295); }},
        {"lasso after a selection", [](Scene& s) { s.lasso(5, 5, 200, 295); },
         [](Scene& s) { s.lasso(200, 5, 395, 260); }},
        {"deselect", [](Scene& s) { s.lasso(5, 5, 395, 295); }, [](Scene& s) { s.click(5, 295); }},
        {"drag of the whole selection", [](Scene& s) { s.lasso(5, 5, 395, 295); },
         [](Scene& s) { s.dragLongPen(50, -20); }, true},
        {"drag of a selection between others",
         [](Scene& s) {
             s.lasso(5, 5, 395, 295);
             // One pen low down lets go.
             s.editor().unselectGraphic(s.p.page->contentGraphic()->subgraphics()[5].get());
             ShownEditor::paint();
             ASSERT_EQ(s.editor().selectedGraphics().size(), 25u);
         },
         [](Scene& s) { s.dragLongPen(-35, -15); }},
        {"drag of a few pens", [](Scene& s) { s.lasso(5, 5, 200, 295); s.click(130, 270, ZQShiftKeyMask); },
         [](Scene& s) { s.dragLongPen(-35, -15); }},
        {"move of one pen", [](Scene&) {}, [](Scene& s) { s.dragLongPen(30, -30); }},
        {"undo of a drag",
         [](Scene& s) {
             s.lasso(5, 5, 395, 295);
             s.dragLongPen(50, -20);
         },
         [](Scene& s) {
             s.editor().unselectAllGraphics();
             s.p.undo->undo();
             s.p.endEvent();
         }},
        {"Delete", [](Scene& s) { s.lasso(5, 5, 200, 295); },
         [](Scene& s) {
             s.editor().keyDown(127);
             s.p.endEvent();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        c.before(s);
        // The drags of all pens move them as one picture.
        EXPECT_GE(s.p.page->contentGraphic()->subgraphicCount(), ZQCanvasEditor::draggedPictureMinimum);
        (void)s.shown.onScreen();
        s.sawPicture = false;
        c.operation(s);
        EXPECT_EQ(s.sawPicture, c.picture);
        EXPECT_FALSE(s.editor().showsDraggedPicture());
        const QImage shown = s.shown.onScreen();
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(differingPixels(shown, drawnAfresh(s, s.editor().selectedGraphics())), 0);
    }
}

// The same on a zoomed view, in and out (the page then lies in the middle of the view): what
// a change of the selection marks is where the view shows it. Among the pens lies a plain
// rectangle, which has no highlight of its own on the page.
TEST(ZQCanvasEditorSelectionPaint, AZoomedViewShowsEachSelectionChangeAsDrawnAfresh)
{
    struct Case {
        const char* name;
        std::function<void(Scene&)> before;
        std::function<void(Scene&)> operation;
    };
    const auto at = [](Scene& s, float x, float y) { return s.editor().convertPointFromCanvas({x, y}); };
    const std::vector<Case> cases = {
        {"click on a pen", [](Scene&) {},
         [&](Scene& s) {
             const platform::Point v = at(s, 31, 30);
             s.click(v.x, v.y);
         }},
        {"click on the rectangle", [](Scene&) {},
         [&](Scene& s) {
             const platform::Point v = at(s, 355, 235);
             s.click(v.x, v.y);
         }},
        {"lasso around all shown", [](Scene&) {}, [](Scene& s) { s.lasso(5, 5, 395, 295); }},
        {"deselect", [](Scene& s) { s.lasso(5, 5, 395, 295); }, [](Scene& s) { s.click(2, 298); }},
    };
    for (const float scale : {2.0f, 0.5f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " at scale " << scale);
            Scene s;
            auto box = ZQGraphic::create(makeRect(340, 225, 30, 20));
            box->setStrokeColor(platform::Color::black());
            box->setStrokeWidth(1);
            s.p.page->contentGraphic()->addSubgraphic(box);
            s.p.settle();
            s.editor().setScale(scale);
            // The zoom's stretched picture drawn anew first: what follows is the selection's.
            ShownEditor::paint();
            s.editor().drawStretchedPartsAnew();
            ShownEditor::paint();
            ASSERT_FALSE(s.editor().showsStretchedPage());
            c.before(s);
            (void)s.shown.onScreen();
            c.operation(s);
            EXPECT_FALSE(s.editor().selectedGraphics().empty() && std::string(c.name) != "deselect");
            const QImage shown = s.shown.onScreen();
            ASSERT_FALSE(shown.isNull());
            ShownEditor fresh(s.p);
            fresh.editor->setScale(scale);
            fresh.editor->setSelectedGraphics(s.editor().selectedGraphics());
            ShownEditor::paint();
            fresh.editor->drawStretchedPartsAnew();
            ShownEditor::paint();
            ASSERT_FALSE(fresh.editor->showsStretchedPage());
            EXPECT_EQ(differingPixels(shown, fresh.onScreen()), 0);
        }
    }
}

TEST(ZQCanvasEditorSelectionPaint, AnotherViewOfThePageFollowsADraggedPicture)
{
    Scene s(2);
    ShownEditor otherView(s.p);
    s.lasso(5, 5, 395, 295);
    (void)otherView.onScreen();
    s.sawPicture = false;
    s.dragLongPen(50, -20);
    EXPECT_TRUE(s.sawPicture);
    EXPECT_EQ(differingPixels(otherView.onScreen(), drawnAfresh(s, {})), 0);
    // And back by undo.
    s.editor().unselectAllGraphics();
    s.p.undo->undo();
    s.p.endEvent();
    EXPECT_EQ(differingPixels(otherView.onScreen(), drawnAfresh(s, {})), 0);
    EXPECT_EQ(differingPixels(s.shown.onScreen(), drawnAfresh(s, {})), 0);
}

TEST(ZQCanvasEditorSelectionPaint, ALassoSelectsWhatLiesWhollyInsideItsBounds)
{
    Scene s;
    s.lasso(5, 5, 200, 295);
    const std::set<ZQGraphic*> selected = s.selection();
    EXPECT_EQ(selected.count(s.acrossEdge.get()), 0u); // it crosses x = 200
    EXPECT_EQ(selected.count(s.longPen.get()), 0u);
    // Every top-level graphic whose drawing frame lies inside the lasso's reach, and no other.
    std::set<ZQGraphic*> expected;
    for (const auto& g : s.p.page->contentGraphic()->subgraphics())
        if (platform::containsRect(makeRect(5, 5, 195, 290), g->drawingFrame()))
            expected.insert(g.get());
    EXPECT_GT(expected.size(), 3u);
    EXPECT_EQ(selected, expected);

    // A second lasso adds to nothing it does not hold: it starts from an empty selection.
    s.lasso(150, 5, 395, 295);
    for (ZQGraphic* g : s.selection())
        EXPECT_TRUE(platform::containsRect(makeRect(150, 5, 245, 290), g->drawingFrame()));
    EXPECT_EQ(s.selection().count(s.acrossEdge.get()), 1u);
}

// The outline of an upright graphic is the dashed rectangle of its drawing frame in the view:
// the same pixels as stroking that rectangle's path with the outline's pen, at any position and
// size, smoothed or not, zoomed or not, on a screen of more pixels per point, near the page's
// edge (clipped) or away from it.
TEST(ZQCanvasEditorSelectionPaint, AnUprightOutlineIsTheDashedPathOfItsFrame)
{
    struct Case {
        platform::Rect frame;
        float scale;      // the view's
        bool smooth;      // the painter's
        QPointF shift;    // the painter's
        qreal deviceZoom; // the painter's
    };
    const QPointF whole(3, 2), part(3.3, 2.6);
    const Case cases[] = {
        {makeRect(40.3f, 50.7f, 43.2f, 14.6f), 1, false, whole, 1},
        {makeRect(40.3f, 50.7f, 43.2f, 14.6f), 1, false, part, 1},
        {makeRect(40.3f, 50.7f, 43.2f, 14.6f), 1, true, part, 1},
        {makeRect(12.5f, 30.5f, 20, 9), 1, false, whole, 1},
        {makeRect(100.25f, 80.8f, 0.4f, 30), 1, false, part, 1},
        {makeRect(61.1f, 22.9f, 17.3f, 5.5f), 1.5f, false, part, 1},
        {makeRect(61.1f, 22.9f, 17.3f, 5.5f), 1, false, part, 1.25},
        {makeRect(61.1f, 22.9f, 17.3f, 5.5f), 1, true, part, 1.25},
        {makeRect(212.9f, 14.9f, 110, 0), 0.5f, false, QPointF(15, 9), 0.75},
        {makeRect(-3.2f, 120.4f, 40, 20), 1, false, part, 1},
        {makeRect(370.6f, 280.2f, 40, 30), 1, false, whole, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame.origin.x << "," << c.frame.origin.y << " " << c.frame.size.width
                                        << "x" << c.frame.size.height << " scale " << c.scale
                                        << (c.smooth ? " smooth" : "") << " shift " << c.shift.x() << ","
                                        << c.shift.y() << " zoom " << c.deviceZoom);
        editortest::TestPage p;
        auto g = p.add(c.frame);
        auto editor = editortest::makeEditor(p);
        editor->setScale(c.scale);
        const auto draw = [&](const std::function<void(QPainter&)>& outline) {
            QImage image(500, 400, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.translate(c.shift);
            painter.scale(c.deviceZoom, c.deviceZoom);
            painter.setRenderHint(QPainter::Antialiasing, c.smooth);
            outline(painter);
            return image;
        };
        const QImage drawn = draw([&](QPainter& painter) { editor->drawSelectionHighlightForGraphic(painter, g.get()); });
        const QImage expected = draw([&](QPainter& painter) {
            platform::BezierPath pen;
            pen.setLineWidth(1);
            pen.setLineDash({5, 5}, 0);
            const platform::Rect r = editor->transformRectFromCanvas(g->drawingFrameInCanvas());
            // From the top-left corner along the top, and closed.
            const float x0 = platform::minX(r), y0 = platform::minY(r), x1 = platform::maxX(r), y1 = platform::maxY(r);
            QPainterPath path;
            path.addPolygon(QPolygonF({QPointF(x0, y0), QPointF(x1, y0), QPointF(x1, y1), QPointF(x0, y1)}));
            path.closeSubpath();
            painter.setClipPath(editor->drawingBoundsOfGraphicInView(p.page->contentGraphic()).toQPainterPath());
            painter.setPen(pen.strokePen(Qt::black));
            painter.drawPath(path);
        });
        EXPECT_TRUE(drawn == expected);
    }
}
