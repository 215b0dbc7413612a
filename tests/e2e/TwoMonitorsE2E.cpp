// Two monitors made with xrandr --setmonitor on the one X screen of the test desktop, as a
// projector set-up splits one output: the left half and the right half of 1280 x 1024. The
// overlay follows the mouse from one to the other; each monitor keeps its one page, so moving
// back shows the drawing made there.
#include "tests/e2e/AnnotationSession.h"

#include "annotation/app/ScreenFollower.h"
#include "annotation/model/ZQDocument.h"

#include <QProcess>
#include <QScreen>

namespace {

using namespace e2e;

const QRect kLeft(0, 0, 640, 1024);
const QRect kRight(640, 0, 640, 1024);

bool run(const QString& command)
{
    QProcess process;
    process.start("sh", {"-c", command});
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

std::vector<QRect> qtScreens()
{
    std::vector<QRect> frames;
    for (QScreen* screen : QGuiApplication::screens())
        frames.push_back(screen->geometry());
    return frames;
}

class TwoMonitorsE2E : public AnnotationSession {
protected:
    void beforeStartUp() override
    {
        // The left monitor takes the output's place, the right one has no output of its own.
        {
            ASSERT_TRUE(run("xrandr --setmonitor LEFT 640/169x1024/270+0+0 screen && "
                            "xrandr --setmonitor RIGHT 640/169x1024/270+640+0 none"));
            ASSERT_TRUE(waitFor([] { return qtScreens().size() == 2; }, 5000))
                << "Qt does not see the two monitors";
        }
        // The pointer on the left monitor from the start.
        post(MouseEventType::Moved, QPoint(300, 500));
        settle(200);
        beneath.setGeometry(100, 200, 1080, 500); // across both monitors
        settle(300);
    }

    void TearDown() override
    {
        AnnotationSession::TearDown();
        // The next test starts from the plain screen.
        run("xrandr --delmonitor LEFT; xrandr --delmonitor RIGHT");
        waitFor([] { return qtScreens().size() == 1; }, 5000);
    }

    // Moves the pointer and waits for the follower's next passes to take the overlay there.
    void moveTo(QPoint at, const QRect& monitor)
    {
        post(MouseEventType::Moved, at);
        ASSERT_TRUE(waitFor([&] { return delegate->window->frameGeometry() == monitor; },
                            static_cast<int>(2 * quillray::ScreenFollower::period.count()) + 1000))
            << "the overlay did not follow to " << monitor.x() << "," << monitor.y();
        settle(800);
    }
};

TEST_F(TwoMonitorsE2E, EachMonitorKeepsItsPageAndMovingBackShowsItsDrawing)
{
    ASSERT_EQ(delegate->window->frameGeometry(), kLeft);
    const auto* leftPage = delegate->canvasEditor->canvas();

    // A red stroke on the left monitor.
    choosePen();
    const QPoint from(200, 400), to(500, 600);
    drag(from, to);
    ASSERT_EQ(graphicsOnPage().size(), 1u);
    const auto leftStrokeShows = [&](const QImage& shot) {
        for (int i = 1; i < 5; ++i)
            if (!anyAround(shot, from + (to - from) * i / 5, 4, isRed))
                return false;
        return true;
    };
    ASSERT_TRUE(waitFor([&] { return leftStrokeShows(capture()); }, 3000));

    // To the right monitor: its own page, empty; the left drawing is off the screen.
    moveTo(QPoint(960, 500), kRight);
    EXPECT_NE(delegate->canvasEditor->canvas(), leftPage);
    EXPECT_TRUE(graphicsOnPage().empty());
    EXPECT_FALSE(leftStrokeShows(capture()));
    keepForReview(capture(), "two-monitors-right");
    const auto* rightPage = delegate->canvasEditor->canvas();

    // Back and forth: the same two pages, and the stroke is on the screen again on the left.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        moveTo(QPoint(300, 500), kLeft);
        EXPECT_EQ(delegate->canvasEditor->canvas(), leftPage) << "a new page on the left monitor";
        EXPECT_TRUE(waitFor([&] { return leftStrokeShows(capture()); }, 3000)) << "the left drawing is not shown";
        keepForReview(capture(), "two-monitors-left-again");
        moveTo(QPoint(960, 500), kRight);
        EXPECT_EQ(delegate->canvasEditor->canvas(), rightPage) << "a new page on the right monitor";
    }
    EXPECT_EQ(delegate->document->canvases().size(), 2u);
}

// The monitors are set up while the program runs (it starts at login, before the set-up
// script): the one screen becomes two, the first of them half as wide, and the drawing made
// on the whole screen stays on the first monitor's page.
class MonitorsMadeWhileRunningE2E : public TwoMonitorsE2E {
protected:
    void beforeStartUp() override
    {
        post(MouseEventType::Moved, QPoint(300, 500));
        settle(200);
    }
};

TEST_F(MonitorsMadeWhileRunningE2E, TheDrawingOfTheWholeScreenStaysOnTheFirstMonitor)
{
    ASSERT_EQ(delegate->window->frameGeometry(), QRect(0, 0, 1280, 1024));
    const auto* firstPage = delegate->canvasEditor->canvas();
    choosePen();
    const QPoint from(200, 400), to(500, 600);
    drag(from, to);
    ASSERT_EQ(graphicsOnPage().size(), 1u);
    ASSERT_TRUE(run("xrandr --setmonitor LEFT 640/169x1024/270+0+0 screen && "
                    "xrandr --setmonitor RIGHT 640/169x1024/270+640+0 none"));
    ASSERT_TRUE(waitFor([] { return qtScreens().size() == 2; }, 5000));
    const auto strokeShows = [&](const QImage& shot) {
        for (int i = 1; i < 5; ++i)
            if (!anyAround(shot, from + (to - from) * i / 5, 4, isRed))
                return false;
        return true;
    };
    // At once the overlay fits the monitor under the mouse, with the drawing.
    EXPECT_TRUE(waitFor([&] { return delegate->window->frameGeometry() == kLeft; }, 5000))
        << "the overlay still spreads over both monitors";
    EXPECT_EQ(delegate->canvasEditor->canvas(), firstPage);
    EXPECT_TRUE(waitFor([&] { return strokeShows(capture()); }, 3000));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        moveTo(QPoint(960, 500), kRight);
        EXPECT_TRUE(graphicsOnPage().empty());
        moveTo(QPoint(300, 500), kLeft);
        EXPECT_EQ(delegate->canvasEditor->canvas(), firstPage) << "a new page on the first monitor";
        EXPECT_EQ(graphicsOnPage().size(), 1u);
        EXPECT_TRUE(waitFor([&] { return strokeShows(capture()); }, 3000)) << "the drawing is not shown";
    }
    keepForReview(capture(), "monitors-made-while-running-left");
    EXPECT_EQ(delegate->document->canvases().size(), 2u);
}

} // namespace
