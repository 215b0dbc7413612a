// The annotation program on a desktop without a compositing manager (run-desktop.sh
// --no-compositor): the overlay cannot be transparent there. The message that says so must be
// seen above it; afterwards the bars and the status stand-in stay above the black overlay,
// and with the mouse tool the overlay is off the screen, so the desktop stays usable.
#include "tests/e2e/AnnotationSession.h"

#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

#include <algorithm>

namespace {

using namespace e2e;

// The window manager's stacking order, bottom to top (_NET_CLIENT_LIST_STACKING), as X ids.
std::vector<WId> clientStacking()
{
    QProcess xprop;
    xprop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    std::vector<WId> ids;
    if (!xprop.waitForFinished(5000))
        return ids;
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    const QRegularExpression id("0x[0-9a-fA-F]+");
    for (auto it = id.globalMatch(out); it.hasNext();)
        ids.push_back(static_cast<WId>(it.next().captured(0).toULongLong(nullptr, 16)));
    return ids;
}

// The top-level X window the window manager lists for a widget (its own, or the frame's
// client, which is the widget's window).
std::ptrdiff_t stackPlace(const std::vector<WId>& stacking, const QWidget* w)
{
    const auto it = std::find(stacking.begin(), stacking.end(), w->winId());
    return it == stacking.end() ? -1 : it - stacking.begin();
}

class NoCompositorE2E : public AnnotationSession {
protected:
    void waitUntilShown() override
    {
        ASSERT_TRUE(waitFor([&] { return exposed(delegate->compositorWarning()); }, 5000))
            << "no message about the missing compositor";
        settle(500);
    }

    void answerTheMessage()
    {
        QMessageBox* box = delegate->compositorWarning();
        ASSERT_NE(box, nullptr);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        clickAt(ok->mapToGlobal(ok->rect().center()));
        ASSERT_TRUE(waitFor([&] { return delegate->compositorWarning() == nullptr || !delegate->compositorWarning()->isVisible(); }, 3000));
        settle(500);
    }

    QPoint onBeneath() const { return beneath.geometry().topLeft() + QPoint(20, 20); }

    // Whether the window manager stacks the bar and the status stand-in above the overlay.
    bool controlsStackedAboveTheOverlay()
    {
        const auto stacking = clientStacking();
        const auto overlay = stackPlace(stacking, delegate->window);
        QWidget* stand = delegate->statusStandInWindow();
        return overlay >= 0 && stand && stackPlace(stacking, delegate->mainToolBar) > overlay
            && stackPlace(stacking, stand) > overlay;
    }

    // The bar and the status stand-in show on the screen and are stacked above the overlay.
    void expectControlsAboveTheOverlay(const char* when)
    {
        SCOPED_TRACE(when);
        QWidget* bar = delegate->mainToolBar;
        QWidget* stand = delegate->statusStandInWindow();
        ASSERT_NE(stand, nullptr) << "the test desktop has no tray, so the stand-in window is used";
        const auto stacking = clientStacking();
        const auto overlay = stackPlace(stacking, delegate->window);
        ASSERT_GE(overlay, 0) << "the overlay is not managed";
        EXPECT_GT(stackPlace(stacking, bar), overlay) << "the bar is under the overlay";
        EXPECT_GT(stackPlace(stacking, stand), overlay) << "the status stand-in is under the overlay";
        // On the screen: the bar's buttons, not the black sheet.
        const QImage shot = capture();
        QAbstractButton* pen = buttonOn(bar, "tool-2");
        ASSERT_NE(pen, nullptr);
        const QRect face(pen->mapToGlobal(QPoint(0, 0)), pen->size());
        int black = 0;
        for (int y = face.top(); y <= face.bottom(); ++y)
            for (int x = face.left(); x <= face.right(); ++x)
                black += qGray(shot.pixel(x, y)) < 8 ? 1 : 0;
        EXPECT_LT(black, face.width() * face.height() / 2) << "the pen button is covered by the overlay";
        EXPECT_FALSE(near(shot.pixelColor(stand->frameGeometry().topLeft() + QPoint(3, 3)), Qt::black, 4))
            << "the status stand-in is covered by the overlay";
    }
};

TEST_F(NoCompositorE2E, TheMessageShowsAboveTheOverlayUntilItIsAnswered)
{
    QMessageBox* box = delegate->compositorWarning();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Inkmarrow");
    // On the screen: the message's own face where it is, the desktop elsewhere (the overlay,
    // which shows black without a compositor, is out of the way).
    const QImage shot = capture();
    const QRect frame = box->geometry();
    const QColor face = box->palette().color(QPalette::Window);
    const QPoint onMessage(frame.left() + 6, frame.bottom() - 6);
    EXPECT_TRUE(near(shot.pixelColor(onMessage), face, 12))
        << "the message is covered: " << shot.pixelColor(onMessage).name().toStdString();
    ASSERT_FALSE(frame.contains(onBeneath()));
    EXPECT_TRUE(near(shot.pixelColor(onBeneath()), kBeneathColor)) << "the black overlay covers the desktop";
}

TEST_F(NoCompositorE2E, TheBarsStayAboveTheBlackOverlayAndTheMouseToolGivesTheDesktopBack)
{
    answerTheMessage();
    // The mouse tool, chosen at the start: the desktop, not a black sheet, and the bar on it.
    EXPECT_FALSE(delegate->window->isVisible());
    ASSERT_TRUE(exposed(delegate->mainToolBar));
    EXPECT_TRUE(near(capture().pixelColor(onBeneath()), kBeneathColor)) << "the desktop is covered after OK";
    keepForReview(capture(), "no-compositor-mouse-tool");

    // A pen takes the clicks: the overlay comes up black, under the bar and the stand-in.
    choosePen();
    ASSERT_TRUE(waitFor([&] { return exposed(delegate->window); }, 3000));
    settle(800);
    EXPECT_TRUE(near(capture().pixelColor(onBeneath()), Qt::black, 8)) << "no overlay over the desktop";
    expectControlsAboveTheOverlay("with the pen");
    keepForReview(capture(), "no-compositor-pen");
    // And it still draws.
    drag(strokeFrom, strokeTo);
    EXPECT_EQ(graphicsOnPage().size(), 1u);
    expectControlsAboveTheOverlay("after a stroke");

    // Back to the mouse tool with the bar's button: the desktop is back and takes clicks.
    clickButton(delegate->mainToolBar, "tool-1");
    ASSERT_TRUE(waitFor([&] { return defaults.integer("SelectedTool") == 1; }));
    EXPECT_TRUE(waitFor([&] { return near(capture().pixelColor(onBeneath()), kBeneathColor); }, 3000))
        << "the black overlay still covers the desktop with the mouse tool";
    keepForReview(capture(), "no-compositor-mouse-tool-again");

    // Exit, then Cancel: the program goes on with the mouse tool, the desktop stays usable.
    choosePen();
    ASSERT_TRUE(waitFor([&] { return exposed(delegate->window); }, 3000));
    alerts.answer(1);
    clickButton(delegate->mainToolBar, "exit");
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_TRUE(waitFor([&] { return near(capture().pixelColor(onBeneath()), kBeneathColor); }, 3000))
        << "the screen is black again after Cancel";
    EXPECT_FALSE(programExit.status().has_value());
}

// The start, OK on the message and the pen, again and again: whatever order the window manager
// maps the windows in, the bar and the stand-in end above the overlay every time, as the
// window manager reports its stacking, and stay there.
class NoCompositorStartsE2E : public NoCompositorE2E, public ::testing::WithParamInterface<int> {};

TEST_P(NoCompositorStartsE2E, ThePenLeavesTheBarAndTheStandInAboveTheOverlay)
{
    answerTheMessage();
    settle(1000); // a user reads on, then picks the pen
    choosePen();
    ASSERT_TRUE(waitFor([&] { return exposed(delegate->window); }, 3000));
    EXPECT_TRUE(waitFor([&] { return controlsStackedAboveTheOverlay(); }, 3000))
        << "the overlay stays stacked above the bar or the stand-in";
    settle(500);
    expectControlsAboveTheOverlay("a while after the pen");
}

INSTANTIATE_TEST_SUITE_P(Starts, NoCompositorStartsE2E, ::testing::Range(0, 12));

} // namespace
