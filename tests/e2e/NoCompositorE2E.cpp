// The annotation program on a desktop without a compositing manager (run-desktop.sh
// --no-compositor): the overlay cannot be transparent there, and the message that says so
// must be seen above it.
#include "tests/e2e/AnnotationSession.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

using namespace e2e;

class NoCompositorE2E : public AnnotationSession {
protected:
    void waitUntilShown() override
    {
        ASSERT_TRUE(waitFor([&] { return exposed(delegate->compositorWarning()); }, 5000))
            << "no message about the missing compositor";
        settle(500);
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
    const QPoint onBeneath(beneath.geometry().left() + 20, beneath.geometry().top() + 20);
    ASSERT_FALSE(frame.contains(onBeneath));
    EXPECT_TRUE(near(shot.pixelColor(onBeneath), kBeneathColor)) << "the black overlay covers the desktop";

    // Answered: the overlay comes back.
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    clickAt(ok->mapToGlobal(ok->rect().center()));
    EXPECT_TRUE(waitFor([&] { return delegate->window->isVisible() && delegate->window->windowHandle()->isExposed(); },
                        3000));
}

} // namespace
