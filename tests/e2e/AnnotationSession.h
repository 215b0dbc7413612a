#pragma once
// The annotation program on a real X desktop (Xvfb, openbox, a compositor unless the test runs
// without one): the delegate runs in process with its real windows, real screen capture and
// real XTest input; only the save and open panels (scripted answers), alerts, the printer (a
// PDF file), the on-screen keyboard, login items and leaving the program are test backends.
// Steps click the tool-bar buttons at their places on the screen, as a user would, and look at
// screen captures. Under a coloured window of its own: the desktop the user annotates.
#include "annotation/app/OverlayWindow.h"
#include "annotation/app/Quillray3AppDelegate.h"
#include "annotation/editor/ZQCanvasEditor.h"
#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQGraphic.h"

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
#include <QFile>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace e2e {

using platform::MouseEventType;
using testsupport::settle;
using testsupport::waitFor;

inline const QColor kBeneathColor(40, 90, 200);

// An ordinary window of a known colour beneath the overlay.
class ColouredWindow : public QWidget {
public:
    ColouredWindow() : QWidget(nullptr) {}
    QColor colour = kBeneathColor;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
};

inline bool near(QColor a, QColor b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

inline bool isRed(QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; }

// Whether some pixel within `radius` of `at` satisfies `test` (a stroke a few pixels wide
// drawn along a drag need not cross an exact pixel).
inline bool anyAround(const QImage& image, QPoint at, int radius, const std::function<bool(QColor)>& test)
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (image.rect().contains(p) && test(image.pixelColor(p)))
                return true;
        }
    return false;
}

// Keeps a capture for a person to look at: saved as <name>.png in $E2E_CAPTURE_DIR when
// that is set, else nowhere.
inline void keepForReview(const QImage& shot, const char* name)
{
    const QString folder = qEnvironmentVariable("E2E_CAPTURE_DIR");
    if (!folder.isEmpty())
        shot.save(folder + "/" + name + ".png");
}

inline bool exposed(const QWidget* w)
{
    return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
}

// The PDF at path once it is written whole (empty when none comes within the time).
inline QByteArray waitForPdf(const QString& path, int timeoutMs)
{
    QByteArray pdf;
    waitFor([&] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        pdf = file.readAll();
        return pdf.contains("%%EOF");
    }, timeoutMs);
    return pdf.contains("%%EOF") ? pdf : QByteArray();
}

// The width and height of every page's media box, in points.
inline std::vector<std::pair<double, double>> pdfMediaBoxes(const QByteArray& pdf)
{
    const QRegularExpression mediaBox(R"(/MediaBox\s*\[\s*0\s+0\s+([0-9.]+)\s+([0-9.]+)\s*\])");
    std::vector<std::pair<double, double>> boxes;
    for (auto it = mediaBox.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        const auto m = it.next();
        boxes.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return boxes;
}

class AnnotationSession : public ::testing::Test {
protected:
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

    // Runs after the coloured window is up and before the program starts.
    virtual void beforeStartUp() {}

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
        beforeStartUp();

        delegate = std::make_unique<quillray::Quillray3AppDelegate>();
        delegate->awakeFromNib();
        delegate->applicationDidFinishLaunching();
        ASSERT_NE(delegate->mainToolBar, nullptr);
        waitUntilShown();
    }

    // Waits until the overlay and the bar are on the screen.
    virtual void waitUntilShown()
    {
        ASSERT_TRUE(waitFor([&] { return delegate->window->windowHandle()->isExposed(); }));
        ASSERT_TRUE(waitFor([&] { return exposed(delegate->mainToolBar); }));
        platform::WindowStack::shared().restack();
        settle(500);
    }

    void TearDown() override
    {
        delegate.reset();
        settle(100);
    }

    void post(MouseEventType type, QPoint at)
    {
        const auto location = platform::EventLocation::fromPoint(at.x(), at.y());
        const bool down = type == MouseEventType::LeftDown || type == MouseEventType::LeftDragged;
        poster->postMouseEvent({type, location, 1, type == MouseEventType::Moved ? 0 : 1, down ? 255 : 128});
    }

    // The button named `name` on `bar`, shown.
    QAbstractButton* buttonOn(QWidget* bar, const char* name)
    {
        EXPECT_TRUE(waitFor([&] { return exposed(bar); })) << "bar of " << name << " not shown";
        auto* button = bar ? bar->findChild<QAbstractButton*>(QString::fromUtf8(name)) : nullptr;
        EXPECT_NE(button, nullptr) << name;
        EXPECT_TRUE(button && button->isVisible()) << name;
        return button;
    }

    void clickAt(QPoint at)
    {
        post(MouseEventType::Moved, at);
        settle(100);
        post(MouseEventType::LeftDown, at);
        post(MouseEventType::LeftUp, at);
        settle(300);
    }

    // Clicks the button named `name` on `bar` at its place on the screen.
    void clickButton(QWidget* bar, const char* name)
    {
        QAbstractButton* button = buttonOn(bar, name);
        ASSERT_NE(button, nullptr);
        clickAt(button->mapToGlobal(button->rect().center()));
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

    // Whether the capture shows a stroke along the drag whose pixels pass the test.
    bool strokeShows(const QImage& shot, const std::function<bool(QColor)>& test) const
    {
        for (QPoint p : pathPoints())
            if (!anyAround(shot, p, 4, test))
                return false;
        return true;
    }
    // Whether the capture shows the coloured window all along the drag.
    bool strokeGone(const QImage& shot) const
    {
        for (QPoint p : pathPoints())
            if (!near(shot.pixelColor(p), beneath.colour))
                return false;
        return true;
    }

    void choosePen()
    {
        clickButton(delegate->mainToolBar, "tool-2");
        ASSERT_TRUE(waitFor([&] { return defaults.integer("SelectedTool") == 2; }));
        ASSERT_TRUE(waitFor([&] { return !delegate->window->ignoresMouseEvents(); }));
        settle(200);
    }

    // A red pen stroke along the drag, chosen with the red pen button.
    void drawRedStroke()
    {
        choosePen();
        drag(strokeFrom, strokeTo);
        ASSERT_EQ(graphicsOnPage().size(), 1u);
    }
};

} // namespace e2e
