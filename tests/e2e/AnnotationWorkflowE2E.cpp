// A user's session with the annotation program on a real X desktop (Xvfb, openbox, xcompmgr):
// the delegate runs in process with its real windows, real screen capture and real XTest input;
// only the save and open panels (scripted answers), alerts, the printer (a PDF file), the
// on-screen keyboard, login items and leaving the program are test backends. Every step clicks
// the tool-bar buttons at their places on the screen, as a user would, and checks the page and
// screen captures.
#include "tests/e2e/AnnotationSession.h"

#include "annotation/app/UWPanel.h"
#include "annotation/model/ZQPenGraphic.h"
#include "annotation/model/ZQShapeGraphic.h"

#include <QFileInfo>
#include <QScreen>

namespace {

using namespace e2e;

using AnnotationWorkflowE2E = AnnotationSession;

TEST_F(AnnotationWorkflowE2E, RedPenStrokeShowsOverTheDesktopAndUndoRemovesIt)
{
    drawRedStroke();
    const auto* pen = dynamic_cast<const quillray::ZQPenGraphic*>(graphicsOnPage().front().get());
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(pen->strokeColor(), std::optional(platform::Color::red()));

    // Red along the path; the coloured window through the clear overlay elsewhere.
    const QPoint offPath(beneath.geometry().left() + 40, beneath.geometry().bottom() - 40);
    ASSERT_TRUE(waitFor([&] {
        const QImage shot = capture();
        for (QPoint p : pathPoints())
            if (!anyAround(shot, p, 4, isRed))
                return false;
        return near(shot.pixelColor(offPath), kBeneathColor);
    }, 3000)) << "no red stroke over the coloured window in the capture";

    clickButton(delegate->mainToolBar, "undoClicked");
    EXPECT_TRUE(waitFor([&] { return graphicsOnPage().empty(); }, 3000));
    EXPECT_TRUE(waitFor([&] {
        const QImage shot = capture();
        for (QPoint p : pathPoints())
            if (!near(shot.pixelColor(p), kBeneathColor))
                return false;
        return true;
    }, 3000)) << "the stroke is still on the screen after Undo";
}

TEST_F(AnnotationWorkflowE2E, ShapeToolWithTheRectangleCellDragsOutAShape)
{
    clickButton(delegate->mainToolBar, "tool-6");
    ASSERT_TRUE(waitFor([&] { return defaults.integer("SelectedTool") == 6; }));
    clickButton(delegate->shapePanel, "shape-2");
    ASSERT_TRUE(waitFor([&] { return defaults.integer("SelectedShape") == 2; }));
    ASSERT_TRUE(waitFor([&] { return !delegate->window->ignoresMouseEvents(); }));
    // The shape panel rolls away after the choice; the drag starts once it is gone.
    ASSERT_TRUE(waitFor([&] { return !delegate->shapePanel->isVisible(); }, 3000));
    settle(800);

    drag(strokeFrom, strokeTo);
    const auto graphics = graphicsOnPage();
    ASSERT_EQ(graphics.size(), 1u);
    const auto* shape = dynamic_cast<const quillray::ZQShapeGraphic*>(graphics.front().get());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->shapeStyle(), 0); // the rectangle
    const platform::Rect frame = shape->frame();
    EXPECT_NEAR(frame.origin.x, strokeFrom.x(), 15);
    EXPECT_NEAR(frame.origin.y, strokeFrom.y(), 15);
    EXPECT_NEAR(frame.size.width, strokeTo.x() - strokeFrom.x(), 20);
    EXPECT_NEAR(frame.size.height, strokeTo.y() - strokeFrom.y(), 20);
}

TEST_F(AnnotationWorkflowE2E, EraserDraggedAcrossAStrokeCutsItInTwo)
{
    drawRedStroke();
    clickButton(delegate->mainToolBar, "tool-7");

    ASSERT_TRUE(waitFor([&] { return defaults.integer("SelectedTool") == 7; }));
    settle(200);

    // Across the middle of the stroke, at right angles to it.
    const QPoint middle = (strokeFrom + strokeTo) / 2;
    drag(middle + QPoint(-60, 80), middle + QPoint(60, -80));
    const auto graphics = graphicsOnPage();
    EXPECT_EQ(graphics.size(), 2u);
    for (const auto& g : graphics)
        EXPECT_NE(dynamic_cast<const quillray::ZQPenGraphic*>(g.get()), nullptr);
}

TEST_F(AnnotationWorkflowE2E, SaveButtonWritesAPngThatShowsTheStroke)
{
    drawRedStroke();
    defaults.set("exportFormat", platform::PropertyList(std::int64_t{4}));
    const QString path = scratch.filePath("shot.png");
    panels.answerSave(path.toStdString());

    clickButton(delegate->mainToolBar, "saveCurrentCanvasToPic");
    ASSERT_TRUE(waitFor([&] { return panels.saveRuns().size() == 1; }, 10000));
    EXPECT_EQ(panels.saveRuns().front().extensionAtEnd, "png");
    // Written on a worker thread: wait until the file decodes.
    QImage saved;
    ASSERT_TRUE(waitFor([&] {
        if (!QFileInfo::exists(path))
            return false;
        saved = QImage(path, "PNG");
        return !saved.isNull();
    }, 10000)) << "no PNG at " << path.toStdString();
    EXPECT_TRUE(alerts.shown().empty());
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(saved.size(), screen);
    saved = saved.convertToFormat(QImage::Format_RGB32);
    for (QPoint p : pathPoints())
        EXPECT_TRUE(anyAround(saved, p, 4, isRed)) << "no red at " << p.x() << "," << p.y();
    const QPoint offPath(beneath.geometry().left() + 40, beneath.geometry().bottom() - 40);
    EXPECT_TRUE(near(saved.pixelColor(offPath), kBeneathColor));
    // The bars come back and the pen is the tool again.
    EXPECT_TRUE(waitFor([&] { return exposed(delegate->mainToolBar); }));
    EXPECT_EQ(defaults.integer("SelectedTool"), 2);
}

TEST_F(AnnotationWorkflowE2E, WhiteBoardButtonsMakeTheOverlayOpaqueWhiteAndClearAgain)
{
    const QPoint probe = beneath.geometry().center();
    ASSERT_TRUE(waitFor([&] { return near(capture().pixelColor(probe), kBeneathColor); }, 3000));

    clickButton(delegate->mainToolBar, "enterWhiteBoard");
    ASSERT_TRUE(waitFor([&] { return delegate->isWhiteBoardMode; }, 3000));
    EXPECT_TRUE(waitFor([&] { return near(capture().pixelColor(probe), Qt::white, 10); }, 3000))
        << "the overlay did not turn white";
    EXPECT_FALSE(delegate->window->ignoresMouseEvents());

    clickButton(delegate->whiteBroadToolBar, "enterWhiteBoard");
    ASSERT_TRUE(waitFor([&] { return !delegate->isWhiteBoardMode; }, 3000));
    EXPECT_TRUE(waitFor([&] { return near(capture().pixelColor(probe), kBeneathColor); }, 3000))
        << "the overlay did not become clear again";
    EXPECT_TRUE(exposed(delegate->mainToolBar));
}

TEST_F(AnnotationWorkflowE2E, PrintButtonWritesALandscapePdfPageTwoHundredPointsLarger)
{
    drawRedStroke();
    const QString path = scratch.filePath("printed.pdf");
    clickButton(delegate->mainToolBar, "printJob");
    const QByteArray pdf = waitForPdf(path, 10000);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF at " << path.toStdString();
    EXPECT_TRUE(alerts.shown().empty());
    ASSERT_TRUE(pdf.startsWith("%PDF-"));

    // One page; its media box is the page (the screen) + 200 points each way, wider than high.
    const auto boxes = pdfMediaBoxes(pdf);
    ASSERT_EQ(boxes.size(), 1u) << pdf.left(2000).toStdString();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_NEAR(boxes[0].first, screen.width() + 200.0, 1.0);
    EXPECT_NEAR(boxes[0].second, screen.height() + 200.0, 1.0);
    EXPECT_GT(boxes[0].first, boxes[0].second);
    EXPECT_TRUE(waitFor([&] { return exposed(delegate->mainToolBar); }));
}

TEST_F(AnnotationWorkflowE2E, ExitButtonAnsweredOkEndsTheProgram)
{
    alerts.answer(0); // "OK"
    clickButton(delegate->mainToolBar, "exit");
    ASSERT_TRUE(waitFor([&] { return programExit.calls() == 1; }, 3000));
    EXPECT_EQ(programExit.status(), std::optional(0));
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().front().buttons, (std::vector<std::string>{"OK", "Cancel"}));
}

} // namespace
