// A user's session with the annotation program on a real X desktop (Xvfb, openbox, xcompmgr):
// the delegate runs in process with its real windows, real screen capture and real XTest input;
// only the save and open panels (scripted answers), alerts, the printer (a PDF file), the
// on-screen keyboard, login items and leaving the program are test backends. Every step clicks
// the tool-bar buttons at their places on the screen, as a user would, and checks the page and
// screen captures.
#include "annotation/app/OverlayWindow.h"
#include "annotation/app/Quillray3AppDelegate.h"
#include "annotation/app/UWPanel.h"
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQPenGraphic.h"
#include "annotation/model/ZQShapeGraphic.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/FilePanels.h"
#include "platform/desktop/KeyboardViewer.h"
#include "platform/desktop/LoginItems.h"
#include "platform/desktop/Printer.h"
#include "platform/desktop/ScreenCapture.h"
#include "platform/desktop/WindowStack.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/ProgramExit.h"
#include "platform/foundation/Services.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/input/DesktopLayoutTracker.h"
#include "platform/input/XTestEventPoster.h"
#include "platform/testing/FakeAlert.h"
#include "platform/testing/FakeFilePanels.h"
#include "platform/testing/FakeKeyboardViewer.h"
#include "platform/testing/FakeLoginItems.h"
#include "platform/testing/TestingBackends.h"
#include "platform/testing/UserDefaultsTesting.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using platform::MouseEventType;

namespace {

using testsupport::settle;
using testsupport::waitFor;

const QColor kBeneathColor(40, 90, 200);

// An ordinary window of a known colour beneath the overlay: the desktop the user annotates.
class ColouredWindow : public QWidget {
public:
    ColouredWindow() : QWidget(nullptr) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kBeneathColor); }
};

bool near(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

bool isRed(QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; }

// Whether some pixel within `radius` of `at` satisfies `test` (a stroke a few pixels wide
// drawn along a drag need not cross an exact pixel).
bool anyAround(const QImage& image, QPoint at, int radius, const std::function<bool(QColor)>& test)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (image.rect().contains(p) && test(image.pixelColor(p)))
                return true;
        }
    return false;
}

struct AnnotationWorkflowE2E : ::testing::Test {
    QTemporaryDir scratch;
    platform::testing::TempUserDefaults defaults{"Quillray3"};
    platform::testing::FakeLoginItems loginItems;
    platform::testing::FakeFilePanels panels;
    platform::testing::FakeAlert alerts;
    platform::testing::FakeKeyboardViewer keyboard;
    platform::testing::RecordingProgramExit programExit;
    std::unique_ptr<platform::Printer> printer =
        platform::Printer::makePdfPrinter(scratch.filePath("printed.pdf").toStdString());
    platform::Bundle bundle{PROJECT_SOURCE_ROOT "/annotation/resources", scratch.filePath("data").toStdString()};
    platform::Services::Override<platform::UserDefaults> useDefaults{defaults};
    platform::Services::Override<platform::LoginItems> useLoginItems{loginItems};
    platform::Services::Override<platform::FilePanels> usePanels{panels};
    platform::Services::Override<platform::Alert> useAlerts{alerts};
    platform::Services::Override<platform::KeyboardViewer> useKeyboard{keyboard};
    platform::Services::Override<platform::ProgramExit> useExit{programExit};
    platform::Services::Override<platform::Printer> usePrinter{*printer};
    platform::Services::Override<platform::Bundle> useBundle{bundle};
    std::unique_ptr<platform::XTestEventPoster> poster;
    std::unique_ptr<quillray::Quillray3AppDelegate> delegate;
    ColouredWindow beneath;
    // The drag every stroke follows: across the coloured window, well away from the bars.
    const QPoint strokeFrom{250, 300};
    const QPoint strokeTo{550, 450};

    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run under run-desktop.sh";
        ASSERT_TRUE(scratch.isValid());
        keyboard.setAvailable(true);
        std::string error;
        poster = platform::XTestEventPoster::open(
            platform::DesktopLayoutTracker::source(std::make_shared<platform::DesktopLayoutTracker>()), &error);
        ASSERT_TRUE(poster) << error;

        beneath.setGeometry(150, 200, 500, 350);
        beneath.show();
        ASSERT_TRUE(waitFor([&] { return beneath.windowHandle() && beneath.windowHandle()->isExposed(); }));

        delegate = std::make_unique<quillray::Quillray3AppDelegate>();
        delegate->awakeFromNib();
        delegate->applicationDidFinishLaunching();
        ASSERT_TRUE(waitFor([&] { return delegate->window->windowHandle()->isExposed(); }));
        ASSERT_NE(delegate->mainToolBar, nullptr);
        ASSERT_TRUE(waitFor([&] { return exposed(delegate->mainToolBar); }));
        platform::WindowStack::shared().restack();
        settle(500);
    }

    void TearDown() override
    {
        delegate.reset();
        settle(100);
    }

    static bool exposed(QWidget* w) { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

    void post(MouseEventType type, QPoint at)
    {
        const auto location = platform::EventLocation::fromPoint(at.x(), at.y());
        const bool down = type == MouseEventType::LeftDown || type == MouseEventType::LeftDragged;
        poster->postMouseEvent({type, location, 1, type == MouseEventType::Moved ? 0 : 1, down ? 255 : 128});
    }

    // Clicks the button named `name` on `bar` at its place on the screen.
    void clickButton(QWidget* bar, const char* name)
    {
        ASSERT_TRUE(waitFor([&] { return exposed(bar); })) << "bar of " << name << " not shown";
        auto* button = bar->findChild<QAbstractButton*>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        const QPoint at = button->mapToGlobal(button->rect().center());
        post(MouseEventType::Moved, at);
        settle(100);
        post(MouseEventType::LeftDown, at);
        post(MouseEventType::LeftUp, at);
        settle(300);
    }

    // A drag on the overlay. The press does not return until the gesture ends, so the moves
    // are scheduled before it.
    void drag(QPoint from, QPoint to, int steps = 20)
    {
        post(MouseEventType::Moved, from);
        settle(100);
        int at = 0;
        QTimer::singleShot(at, [this, from] { post(MouseEventType::LeftDown, from); });
        for (int i = 1; i <= steps; ++i)
            QTimer::singleShot(at += 20, [this, from, to, i, steps] {
                post(MouseEventType::LeftDragged, from + (to - from) * i / steps);
            });
        QTimer::singleShot(at += 20, [this, to] { post(MouseEventType::LeftUp, to); });
        settle(at + 300);
        EXPECT_TRUE(waitFor([&] { return !delegate->isTrackingGesture(); }, 3000));
        settle(300); // the stroke's tail and the repaint
    }

    std::vector<std::shared_ptr<quillray::ZQGraphic>> graphicsOnPage() const
    {
        return delegate->canvasEditor->canvas()->contentGraphic()->subgraphics();
    }

    QImage capture()
    {
        const platform::CaptureResult shot = platform::Services::get<platform::ScreenCapture>().captureScreen(0);
        EXPECT_TRUE(shot.ok()) << shot.error;
        return shot.image.convertToFormat(QImage::Format_RGB32);
    }

    // Points along the stroke (not its ends, where the round caps and the first samples lie).
    std::vector<QPoint> pathPoints() const
    {
        std::vector<QPoint> points;
        for (int i = 1; i < 5; ++i)
            points.push_back(strokeFrom + (strokeTo - strokeFrom) * i / 5);
        return points;
    }

    // A red pen stroke along the drag, chosen with the red pen button.
    void drawRedStroke()
    {
        clickButton(delegate->mainToolBar, "tool-2");
        ASSERT_TRUE(waitFor([&] { return defaults.integer("SelectedTool") == 2; }));
        ASSERT_TRUE(waitFor([&] { return !delegate->window->ignoresMouseEvents(); }));
        settle(200);
        drag(strokeFrom, strokeTo);
        ASSERT_EQ(graphicsOnPage().size(), 1u);
    }
};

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
    QByteArray pdf;
    ASSERT_TRUE(waitFor([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        pdf = file.readAll();
        return pdf.contains("%%EOF");
    }, 10000)) << "no PDF at " << path.toStdString();
    EXPECT_TRUE(alerts.shown().empty());
    ASSERT_TRUE(pdf.startsWith("%PDF-"));

    // One page; its media box is the page (the screen) + 200 points each way, wider than high.
    const QString text = QString::fromLatin1(pdf);
    const QRegularExpression mediaBox(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    std::vector<std::pair<double, double>> boxes;
    for (auto it = mediaBox.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        boxes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    ASSERT_EQ(boxes.size(), 1u) << text.left(2000).toStdString();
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
