// Foreign content on the overlay's page, on a real X desktop: text and a picture offered on
// the desktop's clipboard by another program (xclip) and pasted with Ctrl+V where the select
// tool last clicked, and a picture file and a graphic file dragged with XTest from a small
// window onto the overlay. Each is checked on the page and on a screen capture. A pasted link
// shows its icon, and a click there opens it. Drops from another program come from
// e2e_drag_source, a process of its own, through XDND: a picture file, a graphic file, a text
// and a link each place what a paste of the same data places.
#include "tests/e2e/AnnotationSession.h"

#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQImageGraphic.h"
#include "annotation/model/ZQShapeGraphic.h"
#include "annotation/model/ZQTextGraphic.h"

#include "annotation/editor/ZQGraphicPboard.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Rtf.h"
#include "platform/foundation/UndoManager.h"
#include "platform/testing/TestingBackends.h"
#include "tests/support/ResidentPeak.h"
#include "tests/support/TestSupport.h"
#include "platform/testing/FakeLinkOpener.h"

#include <QBuffer>
#include <QClipboard>
#include <QDrag>
#include <QEventLoop>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QTextDocument>
#include <QElapsedTimer>
#include <QUrl>

#include <fstream>
#include <sstream>

namespace {

using namespace e2e;

// Red is well above 70, so the picture never counts as ink in isInk, and nearness to this colour
// tells it from the page around it.
const QColor kPictureColour(230, 40, 40);

// A pixel counts only when all three channels are below 70, so the pale anti-aliased rim of a
// letter is left out of both boxes that are compared.
bool isInk(QColor c) { return c.red() < 70 && c.green() < 70 && c.blue() < 70; }

// The bounding box of the ink in the rectangle of the image.
QRect inkBox(const QImage& image, const QRect& area)
{
    // A default QRect is null, and uniting it with a pixel gives that pixel. Without ink the box
    // stays invalid, which callers test with isValid().
    QRect box;
    // QRect's bottom() and right() are the last row and column inside, hence <=. The area may
    // reach past the image; those pixels are skipped.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && isInk(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Runs a helper to its end while the test's own event loop keeps turning. The overlay lives in
// this process, so a blocking wait would keep it from handling the keys the helper sends.
void runTool(const char* program, const QStringList& arguments)
{
    QProcess tool;
    QEventLoop loop;
    QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
    // A start that fails reports an error and emits no finished signal; without this connection
    // the loop would run until the time limit.
    QObject::connect(&tool, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // The loop is the timer's receiver, so a timer still pending when the helper ends early dies
    // with the loop.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    tool.start(QString::fromUtf8(program), arguments);
    // A start can fail before exec() runs, and a quit() sent to a loop that is not running is
    // lost. Entering the loop then would waste the 20 seconds.
    if (tool.state() != QProcess::NotRunning)
        loop.exec();
    // After the time limit the process is still running, and this tells that case from a helper
    // that ended with an error code.
    ASSERT_EQ(tool.state(), QProcess::NotRunning) << program << " did not finish";
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

// A small window that drags a file list away when the mouse moves with the button down.
class FileDragSource : public QWidget {
public:
    QList<QUrl> urls;
    // Stays IgnoreAction until exec() returns, so a drag that nobody accepted and one that did not
    // finish read alike.
    Qt::DropAction result = Qt::IgnoreAction;
    // Set once per source: a second drag from the same object needs this reset first.
    bool dragged = false;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(250, 220, 60)); }
    void mousePressEvent(QMouseEvent* event) override { pressedAt_ = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // Six pixels of travel separate a drag from a shaky click. The moves posted by
        // dragFileOntoOverlay are longer: from about (739, 149) to (400, 300) the first is (-11,
        // 5), a length of 16.
        if (dragged || !(event->buttons() & Qt::LeftButton) || (event->position().toPoint() - pressedAt_).manhattanLength() < 6)
            return;
        // Set before exec(), which runs an event loop of its own: moves delivered during the drag
        // come back to this handler and must not start another.
        dragged = true;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls(urls);
        // The drag takes ownership of the mime data, and Qt deletes the drag object itself once it
        // is over; neither is deleted here.
        drag->setMimeData(mime);
        // Blocks this handler until the drop or the cancel. Whoever drives the mouse must
        // therefore have its events queued beforehand, as dragFileOntoOverlay does.
        result = drag->exec(Qt::CopyAction);
    }

private:
    QPoint pressedAt_;
};

class ForeignContentE2E : public AnnotationSession {
protected:
    // On X the owner of a selection serves its data on request, so this process has to live for as
    // long as the test may paste.
    QProcess xclip;
    QProcess dragSource;

    void TearDown() override
    {
        // The helpers go before the session is torn down, so no foreign window or clipboard owner
        // is left while the overlay closes. One that was not started, or has ended, is passed
        // over.
        for (QProcess* helper : {&xclip, &dragSource}) {
            if (helper->state() != QProcess::NotRunning) {
                helper->kill();
                helper->waitForFinished(3000);
            }
        }
        AnnotationSession::TearDown();
    }

    // Drags the formats (each with its bytes) from a window of another program, above the
    // overlay, to the point with XTest, the select tool chosen; answers the drag's result as
    // the source saw it ("result 1" for copy). The source keeps running until the test ends.
    std::string dragFromAnotherProgram(const std::vector<std::pair<QString, QByteArray>>& formats, QPoint to,
                                       bool answersOnce = false)
    {
        // With another tool the overlay may let mouse events through to the desktop, and the drop
        // would miss it. The wait covers the time the change takes.
        clickButton(delegate->mainToolBar, "enableSelect");
        EXPECT_TRUE(waitFor([&] { return !delegate->window->ignoresMouseEvents(); }));
        // In screen coordinates, handed to the source as its window's place; the press below goes
        // to the centre of the same rectangle.
        const QRect window(700, 120, 80, 60);
        QStringList arguments;
        if (answersOnce)
            arguments << "--once";
        arguments << QString::number(window.x()) << QString::number(window.y()) << QString::number(window.width())
                  << QString::number(window.height());
        for (std::size_t i = 0; i < formats.size(); ++i) {
            // Numbered by index, so several formats of one drag get separate files. A later drag
            // in the same test overwrites them, as WriteOnly truncates.
            const QString file = scratch.filePath(QStringLiteral("format-%1").arg(i));
            QFile out(file);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(formats[i].second);
            // Pairs of format name and file follow the geometry. The file is closed at the end of
            // each round, so its bytes are on disk before the source starts.
            arguments << formats[i].first << file;
        }
        dragSource.start(QStringLiteral(DRAG_SOURCE_PROGRAM), arguments);
        // Failures are answered as text because ASSERT cannot be used in a function that returns a
        // value. The caller compares with "result 1", and the mismatch names the stage that
        // failed.
        if (!dragSource.waitForStarted(5000))
            return "not started";
        QByteArray said;
        // Output may come in pieces and reading consumes it, so it is gathered in `said` and
        // searched from the start at each poll.
        const auto saidLine = [&](const char* prefix) {
            said += dragSource.readAllStandardOutput();
            for (const QByteArray& line : said.split('\n'))
                if (line.startsWith(prefix))
                    return true;
            return false;
        };
        // The press must wait until the source has its window on screen; before that it would land
        // on the overlay.
        if (!waitFor([&] { return saidLine("ready"); }, 10000))
            return "not shown: " + dragSource.readAllStandardError().toStdString();
        settle(200);

        const QPoint from = window.center();
        post(MouseEventType::Moved, from);
        settle(100);
        post(MouseEventType::LeftDown, from);
        // The source's drag loop runs in the other process: this one only posts and waits.
        const int steps = 30;
        for (int i = 1; i <= steps; ++i) {
            // Multiplying before dividing keeps the rounding from adding up: step 30 is exactly
            // the target point.
            post(MouseEventType::LeftDragged, from + (to - from) * i / steps);
            settle(30);
        }
        // The source sends a position only after the last one is answered: a few more moves
        // at the point make sure the destination has it before the release.
        for (const QPoint nudge : {QPoint(1, 0), QPoint(0, 0), QPoint(0, 1), QPoint(0, 0)}) {
            settle(150);
            post(MouseEventType::LeftDragged, to + nudge);
        }
        settle(300);
        post(MouseEventType::LeftUp, to);
        if (!waitFor([&] { return saidLine("result"); }, 10000))
            return "no result";
        for (const QByteArray& line : said.split('\n'))
            if (line.startsWith("result"))
                return line.trimmed().toStdString();
        return {};
    }

    // xclip owns the clipboard with the bytes of one format until it is ended.
    void offerOnClipboard(const QString& format, const QByteArray& bytes)
    {
        // With -quiet xclip stays in the foreground instead of forking away, so this QProcess is
        // the real owner and killing it ends the offer.
        xclip.start(QStringLiteral(XCLIP_PROGRAM), {"-quiet", "-selection", "clipboard", "-t", format, "-i"});
        ASSERT_TRUE(xclip.waitForStarted(5000));
        xclip.write(bytes);
        // xclip reads its input to the end before it takes the selection; with the channel left
        // open it would go on waiting.
        xclip.closeWriteChannel();
        // Taking the selection happens in the other process. A paste sent before this program sees
        // the new format could read the former owner's data.
        ASSERT_TRUE(waitFor([&] {
            const QMimeData* offered = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
            return offered && offered->hasFormat(format);
        }, 5000)) << "the clipboard does not offer " << format.toStdString();
    }

    // Sets the point where the next paste lands. The click has to come after the tool change has
    // reached the window, otherwise the desktop below gets it.
    void chooseSelectAndClick(QPoint at)
    {
        clickButton(delegate->mainToolBar, "enableSelect");
        ASSERT_TRUE(waitFor([&] { return !delegate->window->ignoresMouseEvents(); }));
        settle(200);
        clickAt(at);
        // The page's coordinates equal the screen's here, so the click's position can be compared
        // directly, and a later wrong frame is then the paste's doing and not the click's.
        ASSERT_EQ(delegate->canvasEditor->currentPointForPaste(), (platform::Point{float(at.x()), float(at.y())}));
    }

    // A click on empty canvas, away from the bars: the selection's handles go.
    void clickAway()
    {
        // Left of and below the places the tests paste and drop at, so the click hits no graphic.
        // Handles left on screen would spoil the pixel checks.
        clickAt(QPoint(120, 620));
        ASSERT_TRUE(waitFor([&] { return delegate->canvasEditor->selectedGraphics().empty(); }, 3000));
        settle(200);
    }

    // Drags the file from a small window of the test, above the overlay, to the point with
    // XTest, the select tool chosen.
    void dragFileOntoOverlay(FileDragSource& source, const QString& file, QPoint to)
    {
        // The source window is separate from the overlay, but the release happens over the
        // overlay, which must be taking mouse events by then.
        clickButton(delegate->mainToolBar, "enableSelect");
        ASSERT_TRUE(waitFor([&] { return !delegate->window->ignoresMouseEvents(); }));
        source.urls = {QUrl::fromLocalFile(file)};
        source.setWindowFlag(Qt::FramelessWindowHint);
        source.setGeometry(700, 120, 80, 60);
        // The overlay floats above ordinary windows; the source has to be raised over it or the
        // press would start a selection on the page instead of a drag.
        platform::WindowStack::shared().setLevel(source, platform::WindowLevel::Maximum);
        platform::WindowStack::shared().orderFront(source);
        ASSERT_TRUE(waitFor([&] { return exposed(&source); }));
        settle(300);

        const QPoint from = source.mapToGlobal(source.rect().center());
        post(MouseEventType::Moved, from);
        settle(100);
        // All events are put on timers before the first one fires, since the drag's exec() blocks
        // the mouse handler and timers still fire in its nested loop. The press is at 0 ms, the
        // moves at 30 to 900, a last move at 1100 and the release at 1300.
        int at = 0;
        QTimer::singleShot(at, [&] { post(MouseEventType::LeftDown, from); });
        const int steps = 30;
        for (int i = 1; i <= steps; ++i)
            QTimer::singleShot(at += 30, [&, from, to, i] { post(MouseEventType::LeftDragged, from + (to - from) * i / steps); });
        // Repeats the target position after a pause, so that the overlay has been told of it and
        // has answered before the button goes up.
        QTimer::singleShot(at += 200, [&, to] { post(MouseEventType::LeftDragged, to); });
        QTimer::singleShot(at += 200, [&, to] { post(MouseEventType::LeftUp, to); });
        // Lasts 500 ms past the release. The lambdas refer to locals of this function, so it may
        // not return before the last of them has run.
        settle(at + 500);
        // Tells a drag that did not begin from a drop the overlay turned down; both would leave
        // the page empty.
        ASSERT_TRUE(source.dragged) << "the drag did not start";
    }

    static QImage picture()
    {
        // The 60 by 40 size is what the expected frames in the tests are built on. PNG is
        // lossless, so the colour survives saving and loading.
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(kPictureColour);
        return image;
    }

    // Whether the capture shows the picture exactly over the rectangle.
    static bool showsPictureAt(const QImage& shot, QRect where)
    {
        // For QRect(300, 200, 60, 40) the inner points are (302, 202), (357, 237) and the centre,
        // the outer ones (297, 197) and (362, 242). A shift of up to 2 pixels passes, one of 3
        // does not.
        const QPoint inside[] = {where.topLeft() + QPoint(2, 2), where.bottomRight() - QPoint(2, 2), where.center()};
        const QPoint outside[] = {where.topLeft() - QPoint(3, 3), where.bottomRight() + QPoint(3, 3)};
        for (QPoint p : inside)
            if (!near(shot.pixelColor(p), kPictureColour, 30))
                return false;
        // Without the outer points a screen filled with the picture's colour would pass.
        for (QPoint p : outside)
            if (near(shot.pixelColor(p), kPictureColour, 30))
                return false;
        return true;
    }
};

TEST_F(ForeignContentE2E, TextFromAnotherProgramIsPastedWhereTheSelectToolClicked)
{
    offerOnClipboard("text/plain", "Hello");
    chooseSelectAndClick(QPoint(300, 200));
    // Sent as a real key press through X, so keyboard focus and the shortcut are tested along with
    // the paste.
    runTool(XDOTOOL_PROGRAM, {"key", "ctrl+v"});
    ASSERT_TRUE(waitFor([&] { return graphicsOnPage().size() == 1; }, 3000)) << "nothing was pasted";
    auto* text = dynamic_cast<quillray::ZQTextGraphic*>(graphicsOnPage().front().get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textStorage()->toPlainText(), "Hello");
    EXPECT_EQ(text->frame().origin, (platform::Point{300, 200}));

    // The selection's handles could be taken for ink, or cover some, so they must be gone before
    // the capture.
    clickAway();
    // The same text drawn alone tells where its ink lies inside the frame.
    const platform::Rect frame = text->frame();
    // Fonts differ between machines, so the expected ink is measured from the text's own drawing
    // instead of being written down as numbers.
    QImage alone(int(frame.size.width), int(frame.size.height), QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
        QPainter painter(&alone);
        text->draw(painter, text->bounds());
    }
    // Moves the box from the frame's own coordinates to the screen: ink at x = 12 in the frame is
    // expected at 312.
    const QRect expected = inkBox(alone, alone.rect()).translated(300, 200);
    ASSERT_TRUE(expected.isValid());
    EXPECT_GE(expected.left(), 310) << "the text starts 10 units into the frame";
    QRect shown;
    // The repaint comes some time after the click, so captures are taken until one fits. The
    // searched area leaves 20 pixels around the frame, so ink that is slightly off is still found
    // and reported.
    EXPECT_TRUE(waitFor([&] {
        shown = inkBox(capture(), QRect(280, 180, int(frame.size.width) + 40, int(frame.size.height) + 40));
        // Left and top may differ by 2 pixels and the width by 3, to allow for anti-aliasing.
        // `shown` is declared outside the lambda so the failure message can print the last box.
        return shown.isValid() && std::abs(shown.left() - expected.left()) <= 2
            && std::abs(shown.top() - expected.top()) <= 2 && std::abs(shown.width() - expected.width()) <= 3;
    }, 3000)) << "ink at " << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height()
              << ", expected " << expected.x() << "," << expected.y() << " " << expected.width() << "x"
              << expected.height();
}

TEST_F(ForeignContentE2E, TextUnderTheDesktopsTextTargetsIsPastedAsText)
{
    struct Case {
        const char* target;
        QByteArray bytes;
    };
    // The same words in two encodings: é is the two bytes C3 A9 in UTF-8 and the single byte E9 in
    // Latin-1. Reading either with the other's rule would give a different text, so both cases
    // expect one result.
    const Case cases[] = {
        {"UTF8_STRING", "caf\xc3\xa9 au lait"},
        {"STRING", "caf\xe9 au lait"}, // Latin-1
    };
    std::size_t pasted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // A QProcess cannot be started again while it runs, and the former xclip stays alive as
        // owner until it is ended.
        if (xclip.state() != QProcess::NotRunning) {
            xclip.kill();
            xclip.waitForFinished(3000);
        }
        xclip.start(QStringLiteral(XCLIP_PROGRAM), {"-quiet", "-selection", "clipboard", "-t", c.target, "-i"});
        ASSERT_TRUE(xclip.waitForStarted(5000));
        xclip.write(c.bytes);
        xclip.closeWriteChannel();
        ASSERT_TRUE(waitFor([&] {
            const QMimeData* offered = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
            // Asks for text/plain and not for the target's own name, because Qt presents these X
            // text targets under that type.
            return offered && offered->hasFormat("text/plain");
        }, 5000)) << "the clipboard does not offer text";
        // The clicks are at y = 200 and then 350, so the second lands below the text pasted by the
        // first.
        chooseSelectAndClick(QPoint(300, 200 + 150 * int(pasted)));
        runTool(XDOTOOL_PROGRAM, {"key", "ctrl+v"});
        ASSERT_TRUE(waitFor([&] { return graphicsOnPage().size() == pasted + 1; }, 3000)) << "nothing was pasted";
        ++pasted;
        // The newest graphic is looked for at the end of the list; the size check above makes sure
        // that there is a new one.
        ASSERT_TRUE(graphicsOnPage().back()->textStorage());
        EXPECT_EQ(graphicsOnPage().back()->textStorage()->toPlainText(), QString::fromUtf8("caf\xc3\xa9 au lait"));
    }
}

TEST_F(ForeignContentE2E, ALinkFromAnotherProgramShowsItsIconAndAClickThereOpensIt)
{
    platform::testing::FakeLinkOpener opener;
    // Replaces the desktop's link opener for the length of this test, so no browser starts.
    // Declared after the fake, it is undone before the fake is destroyed.
    platform::Services::Override<platform::LinkOpener> useOpener(opener);
    // In a text/uri-list each address ends with a carriage return and a line feed.
    offerOnClipboard("text/uri-list", "https://example.org/notes\r\n");
    chooseSelectAndClick(QPoint(300, 200));
    runTool(XDOTOOL_PROGRAM, {"key", "ctrl+v"});
    ASSERT_TRUE(waitFor([&] { return graphicsOnPage().size() == 1; }, 3000)) << "nothing was pasted";
    const std::shared_ptr<quillray::ZQGraphic> link = graphicsOnPage().front();
    ASSERT_EQ(link->URL(), QUrl("https://example.org/notes"));
    // Deselects the link, so that the later click on the icon is not a click on a selected
    // graphic's handle.
    clickAway();

    // The icon on the screen where the graphic says it is (the page is the screen here).
    const QImage icon = quillray::ZQGraphic::cornerIconImage("Object-URL-Link.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull());
    // The icon's rectangle comes in the graphic's own coordinates; the conversion with a null
    // target gives page coordinates, which serve as screen coordinates here.
    const platform::Rect inPage = link->convertRectToGraphic(link->URLCornerIconRect(), nullptr);
    const QPoint corner(int(std::lround(inPage.origin.x)), int(std::lround(inPage.origin.y)));
    const auto showsIcon = [&](const QImage& shot) {
        int opaque = 0, matching = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const QColor c = icon.pixelColor(x, y);
                // Translucent pixels mix with whatever is behind the icon, so their colour on the
                // screen cannot be foretold and they are not counted.
                if (c.alpha() < 255)
                    continue;
                ++opaque;
                matching += near(shot.pixelColor(corner + QPoint(x, y)), c, 40);
            }
        // Nine tenths of the opaque pixels must match, in whole numbers: of 200 opaque pixels, 180
        // are enough. A wholly transparent icon fails instead of matching trivially.
        return opaque > 0 && matching * 10 >= opaque * 9;
    };
    EXPECT_TRUE(waitFor([&] { return showsIcon(capture()); }, 3000)) << "the screen does not show the link icon";
    // Neither the paste nor the click elsewhere may open the link; without this check, an opening
    // by the paste would be taken for one by the click on the icon.
    EXPECT_TRUE(opener.opened.empty());

    // A copy taken before the click, to show afterwards that pressing the icon was not treated as
    // the start of a move.
    const platform::Rect frame = link->frame();
    clickAt(corner + QPoint(icon.width() / 2, icon.height() / 2));
    ASSERT_TRUE(waitFor([&] { return !opener.opened.empty(); }, 3000)) << "the click on the icon opened nothing";
    EXPECT_EQ(opener.opened, std::vector<QUrl>{QUrl("https://example.org/notes")});
    EXPECT_EQ(link->frame(), frame) << "the click moved nothing";
}

TEST_F(ForeignContentE2E, APictureFromAnotherProgramIsPastedWhereTheSelectToolClicked)
{
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture().save(&buffer, "PNG");
    }
    offerOnClipboard("image/png", png);
    chooseSelectAndClick(QPoint(300, 200));
    runTool(XDOTOOL_PROGRAM, {"key", "ctrl+v"});
    ASSERT_TRUE(waitFor([&] { return graphicsOnPage().size() == 1; }, 3000)) << "nothing was pasted";
    EXPECT_NE(dynamic_cast<quillray::ZQImageGraphic*>(graphicsOnPage().front().get()), nullptr);
    // The click gives the top-left corner, and the size is the picture's own, one unit to a pixel.
    EXPECT_EQ(graphicsOnPage().front()->frame(), platform::makeRect(300, 200, 60, 40));
    clickAway();
    EXPECT_TRUE(waitFor([&] { return showsPictureAt(capture(), QRect(300, 200, 60, 40)); }, 3000))
        << "the screen does not show the picture at (300, 200)";
}

TEST_F(ForeignContentE2E, APictureFileDraggedOntoTheOverlayLandsAtThePointer)
{
    const QString file = scratch.filePath("dragged.png");
    ASSERT_TRUE(picture().save(file, "PNG"));
    FileDragSource source;
    dragFileOntoOverlay(source, file, QPoint(400, 300));
    ASSERT_TRUE(waitFor([&] { return graphicsOnPage().size() == 1; }, 3000)) << "nothing was dropped";
    // The source learns from this answer that its data was copied. The overlay could place the
    // picture and still report a refusal, so both sides are checked.
    EXPECT_EQ(source.result, Qt::CopyAction);
    EXPECT_NE(dynamic_cast<quillray::ZQImageGraphic*>(graphicsOnPage().front().get()), nullptr);
    // A picture hangs from the pointer by its top-left corner, unlike a graphic file, which is
    // centred on it.
    EXPECT_EQ(graphicsOnPage().front()->frame(), platform::makeRect(400, 300, 60, 40));
    clickAway();
    EXPECT_TRUE(waitFor([&] { return showsPictureAt(capture(), QRect(400, 300, 60, 40)); }, 3000))
        << "the screen does not show the picture at the pointer";
}

TEST_F(ForeignContentE2E, AGraphicFileDraggedOntoTheOverlayIsCentredOnThePointer)
{
    // A filled rectangle of the picture's colour, archived where no drop would put it, and
    // not movable, as every archive without the flag reads.
    auto shape = quillray::ZQGraphic::create<quillray::ZQShapeGraphic>(platform::makeRect(900, 700, 60, 40));
    shape->setMovable(false);
    shape->setShapeStyle(0);
    shape->setDrawsFill(true);
    shape->setFillColor(platform::Color::fromQColor(kPictureColour));
    shape->setStrokeColor(platform::Color::fromQColor(kPictureColour));
    const QString file = scratch.filePath("dragged.zqg");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(quillray::ZQDocArchiver::archivedDataWithRootObject(*shape));
    }
    FileDragSource source;
    dragFileOntoOverlay(source, file, QPoint(400, 300));
    ASSERT_TRUE(waitFor([&] { return graphicsOnPage().size() == 1; }, 3000)) << "nothing was dropped";
    EXPECT_EQ(source.result, Qt::CopyAction);
    // Centred means 400 - 60 / 2 = 370 and 300 - 40 / 2 = 280.
    EXPECT_EQ(graphicsOnPage().front()->frame(), platform::makeRect(370, 280, 60, 40));
    clickAway();
    // Two units in from the frame on each side: the inner points lie clear of the edge, and the
    // outer ones, (369, 279) and (430, 320), are just outside the frame.
    EXPECT_TRUE(waitFor([&] { return showsPictureAt(capture(), QRect(372, 282, 56, 36)); }, 3000))
        << "the screen does not show the graphic centred on the pointer";
}

} // namespace

namespace {

// One kind of dropped data. `formats` gets the scratch directory because some kinds have to write
// a file first, and `check` receives the single graphic the drop left on the page.
struct ForeignDropCase {
    const char* name;
    std::function<std::vector<std::pair<QString, QByteArray>>(const QString& scratch)> formats;
    std::function<void(const quillray::ZQGraphic&)> check;
};

} // namespace

TEST_F(ForeignContentE2E, ADropFromAnotherProgramPlacesWhatAPasteOfTheSameDataPlaces)
{
    // Encoding turns spaces and other special characters of the path into percent escapes, as a
    // URI list requires.
    const auto fileList = [](const QString& path) { return QUrl::fromLocalFile(path).toEncoded() + "\r\n"; };
    const ForeignDropCase cases[] = {
        {"a picture file",
         [&](const QString& dir) {
             const QString file = dir + "/dropped.png";
             EXPECT_TRUE(picture().save(file, "PNG"));
             return std::vector<std::pair<QString, QByteArray>>{{"text/uri-list", fileList(file)}};
         },
         [](const quillray::ZQGraphic& g) {
             EXPECT_NE(dynamic_cast<const quillray::ZQImageGraphic*>(&g), nullptr);
             EXPECT_EQ(g.frame(), platform::makeRect(400, 300, 60, 40)) << "its top-left corner at the pointer";
         }},
        {"a graphic file",
         [&](const QString& dir) {
             // Archived away from the drop point for the same reason as in the drag from the
             // test's own window: the frame must come from the pointer.
             auto shape = quillray::ZQGraphic::create<quillray::ZQShapeGraphic>(platform::makeRect(900, 700, 60, 40));
             shape->setShapeStyle(0);
             const QString file = dir + "/dropped.zqg";
             QFile out(file);
             EXPECT_TRUE(out.open(QIODevice::WriteOnly));
             // The file closes when the lambda returns, which is before the drag starts.
             out.write(quillray::ZQDocArchiver::archivedDataWithRootObject(*shape));
             return std::vector<std::pair<QString, QByteArray>>{{"text/uri-list", fileList(file)}};
         },
         [](const quillray::ZQGraphic& g) {
             EXPECT_NE(dynamic_cast<const quillray::ZQShapeGraphic*>(&g), nullptr);
             EXPECT_EQ(g.frame(), platform::makeRect(370, 280, 60, 40)) << "centred on the pointer";
         }},
        {"a text",
         [](const QString&) {
             return std::vector<std::pair<QString, QByteArray>>{{"text/plain", "Hello"}};
         },
         [](const quillray::ZQGraphic& g) {
             auto* text = dynamic_cast<const quillray::ZQTextGraphic*>(&g);
             ASSERT_NE(text, nullptr);
             EXPECT_EQ(text->textStorage()->toPlainText(), "Hello");
         }},
        {"a link",
         [](const QString&) {
             // The address is offered as plain text too. The check on URL() shows that the link
             // form is preferred; placed as text, the graphic would have no such URL.
             return std::vector<std::pair<QString, QByteArray>>{{"text/uri-list", "https://example.org/notes\r\n"},
                                                                {"text/plain", "https://example.org/notes"}};
         },
         [](const quillray::ZQGraphic& g) { EXPECT_EQ(g.URL(), QUrl("https://example.org/notes")); }},
    };
    // A source that gives each format once: the drop places what the drag over read.
    for (const bool answersOnce : {false, true})
    for (const ForeignDropCase& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(answersOnce ? "a source that answers once" : "a source that answers every read");
        // The graphics are taken off the page after the selection has let go of them, so the next
        // case starts with nothing selected and an empty page.
        delegate->canvasEditor->unselectAllGraphics();
        for (const auto& g : graphicsOnPage())
            g->removeFromSupergraphic();
        ASSERT_TRUE(waitFor([&] { return graphicsOnPage().empty(); }, 3000));
        platform::UndoManager* undo = delegate->canvasEditor->undoManager();
        ASSERT_NE(undo, nullptr);
        // Earlier cases and the clearing above may have left steps behind; with the stack emptied,
        // canUndo() below can be true only through the drop.
        undo->removeAllActions();

        EXPECT_EQ(dragFromAnotherProgram(c.formats(scratch.path()), QPoint(400, 300), answersOnce), "result 1");
        ASSERT_TRUE(waitFor([&] { return graphicsOnPage().size() == 1; }, 3000)) << "nothing was dropped";
        c.check(*graphicsOnPage().front());
        EXPECT_TRUE(undo->canUndo()) << "the drop is a step of its own";
        // The same QProcess starts the next case's source, and the old window would still be lying
        // at the same place.
        dragSource.kill();
        dragSource.waitForFinished(3000);
    }
}

namespace {

// The resident size now, in bytes; -1 when unknown.
std::int64_t residentBytes()
{
    // Linux keeps the figure in a line such as "VmRSS: 204800 kB", which gives 204800 * 1024 =
    // 209715200 bytes.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            std::int64_t kilobytes = -1;
            fields >> kilobytes;
            return kilobytes < 0 ? -1 : kilobytes * 1024;
        }
    return -1;
}

// What one piece of outside content costs the program while it is shown: the memory it adds
// at its peak and the longest the interface thread did not answer a 20 ms timer.
struct Cost {
    std::int64_t addedBytes = 0;
    qint64 longestStallMs = 0;
};

// Most content here is far smaller than this; the limit catches a reader that builds a whole
// document before it decides to refuse it.
constexpr std::int64_t kMemoryBudget = 300ll * 1024 * 1024;
// Scaled for slow runs, such as those under instrumentation, by a factor read once at program
// start.
const qint64 kStallBudgetMs = 2000 * testsupport::timeFactor();

} // namespace

class OutsideContentBudgetE2E : public ForeignContentE2E {
protected:
    // The sink comes before the override that points at it, so it outlives the override. Both
    // exist before SetUp runs, so messages from the session's start are captured too.
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog{log};

    // Pastes the bytes offered by another program (xclip) where the select tool clicked and
    // measures the cost until the program has settled.
    Cost pasteFromAnotherProgram(const QString& format, const QByteArray& bytes,
                                 const std::function<bool()>& done)
    {
        // Offering and clicking come before the measurement, so their memory and delays are not
        // charged to the paste.
        offerOnClipboard(format, bytes);
        chooseSelectAndClick(QPoint(300, 200));
        return measurePaste(done);
    }

    // Presses Ctrl+V, runs `meanwhile`, and measures the cost until `done` holds and the
    // program has settled.
    Cost measurePaste(const std::function<bool()>& done, const std::function<void()>& meanwhile = {})
    {
        settle(300);
        Cost cost;
        // The level before the paste is read first and the peak is reset after it. A peak left
        // from earlier in the process would otherwise be counted as this paste's.
        const std::int64_t before = residentBytes();
        EXPECT_TRUE(testsupport::resetResidentPeak());
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer ticks;
        ticks.setInterval(20);
        // restart() returns the time since the last tick and begins anew. An idle interface gives
        // about 20 ms; one blocked for 700 ms gives at least 700 at the next tick.
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            cost.longestStallMs = std::max(cost.longestStallMs, sinceTick.restart());
        });
        ticks.start();
        runTool(XDOTOOL_PROGRAM, {"key", "ctrl+v"});
        if (meanwhile)
            meanwhile();
        EXPECT_TRUE(waitFor(done, 60000)) << "the paste did not end";
        // Work that follows the paste, such as layout and painting, still belongs to its cost.
        settle(500);
        ticks.stop();
        // Counts the stretch since the last tick as well, which has not been recorded by a
        // timeout.
        cost.longestStallMs = std::max(cost.longestStallMs, sinceTick.elapsed());
        // The peak and not the final size: memory that was taken and given back during the paste
        // counts too.
        cost.addedBytes = testsupport::residentPeakBytes() - before;
        std::printf("cost: %lld MB added at the peak, longest stall %lld ms\n",
                    static_cast<long long>(cost.addedBytes / (1024 * 1024)), static_cast<long long>(cost.longestStallMs));
        return cost;
    }

    // Searches all lines since the sink was created or last cleared, so a test that pastes
    // repeatedly has to clear the log between rounds.
    bool logged(const std::string& text) const
    {
        for (const auto& line : log.lines())
            if (line.text.find(text) != std::string::npos)
                return true;
        return false;
    }
};

TEST_F(OutsideContentBudgetE2E, AnArchivedTextOfAMillionParagraphsIsRefusedWithinTheBudget)
{
    auto text = quillray::ZQGraphic::create<quillray::ZQTextGraphic>(platform::makeRect(0, 0, 100, 40));
    auto storage = std::make_shared<QTextDocument>();
    // Gives the archive a short rich text whose place the long one takes below. Starting from a
    // real archive keeps everything around the text valid.
    storage->setPlainText("placeholder");
    text->setTextStorage(storage);
    QByteArray archive = quillray::ZQDocArchiver::archivedDataWithRootObject(*text);
    const qsizetype from = archive.indexOf("{\\rtf1");
    const qsizetype to = archive.indexOf("</zqi_rich_text>");
    // indexOf answers -1 when a marker is absent; replacing with such positions would build an
    // archive that is refused for another reason.
    ASSERT_TRUE(from > 0 && to > from);
    QByteArray paragraphs = "{\\rtf1\\ansi ";
    // Each paragraph, "ab\par ", is 7 bytes, 7 million in all; 8 million are reserved so the array
    // does not grow again and again.
    paragraphs.reserve(8 * 1000000);
    for (int i = 0; i < 1000000; ++i)
        paragraphs += "ab\\par ";
    paragraphs += "}";
    archive.replace(from, to - from, paragraphs);
    // The clipboard's form: a property list of one data item per graphic.
    platform::PropertyList::Array items;
    items.emplace_back(platform::PropertyList::Data(archive.begin(), archive.end()));
    const QByteArray bytes =
        QByteArray::fromStdString(platform::serializePropertyList(platform::PropertyList(std::move(items))).text);
    // Makes sure that the long text is really in what is offered, since a small input would meet
    // the budget without proving anything.
    ASSERT_GT(bytes.size(), 7 * 1000 * 1000);

    // The refusal in the log ends the measurement, because a refused text leaves no graphic to
    // wait for.
    const Cost cost = pasteFromAnotherProgram(quillray::ZQGraphicPboardType, bytes,
                                              [&] { return logged("archived text is not read"); });
    EXPECT_LT(cost.addedBytes, testsupport::residentBound(kMemoryBudget)) << cost.addedBytes / (1024 * 1024) << " MB";
    EXPECT_LT(cost.longestStallMs, kStallBudgetMs);
    EXPECT_TRUE(logged("The text is longer than 100000 characters"));
    // A graphic without text, or with a short one, may be there; what must not appear is the
    // million paragraphs.
    for (const auto& g : graphicsOnPage())
        EXPECT_TRUE(!g->textStorage() || g->textStorage()->characterCount() < 1000) << "the long text was placed";
}

TEST_F(OutsideContentBudgetE2E, RichTextNamingThousandsOfFontsIsPlacedWithinTheBudget)
{
    // Font 0 is declared as "{\f0\fswiss Family 0;}" and used as "\f0 x". The space ends the
    // control word and is not text, so the body holds one x per font, 2500 characters.
    const int fonts = 2500;
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl";
    for (int i = 0; i < fonts; ++i)
        rtf += "{\\f" + std::to_string(i) + "\\fswiss Family " + std::to_string(i) + ";}";
    rtf += "}";
    for (int i = 0; i < fonts; ++i)
        rtf += "\\f" + std::to_string(i) + " x";
    rtf += "}";
    const Cost cost = pasteFromAnotherProgram("text/rtf", QByteArray::fromStdString(rtf),
                                              [&] { return graphicsOnPage().size() == 1; });
    ASSERT_EQ(graphicsOnPage().size(), 1u);
    ASSERT_TRUE(graphicsOnPage().front()->textStorage());
    // characterCount() includes the document's closing paragraph separator, hence the 1 taken off.
    // All characters are kept even though the number of font families is limited.
    EXPECT_EQ(graphicsOnPage().front()->textStorage()->characterCount() - 1, fonts);
    EXPECT_LT(cost.addedBytes, testsupport::residentBound(kMemoryBudget)) << cost.addedBytes / (1024 * 1024) << " MB";
    EXPECT_LT(cost.longestStallMs, kStallBudgetMs);
    EXPECT_TRUE(logged("more than " + std::to_string(platform::rtf::maximumFontFamilies) + " font families"));
}

// Another program that owns the clipboard and answers it badly (e2e_clipboard_owner): one that
// never answers holds neither Ctrl+V nor what the user does next; a transfer far past what a
// paste reads is dropped at the bound as it comes, and a good one in chunks still pastes.
class ClipboardOwnerE2E : public OutsideContentBudgetE2E {
protected:
    QProcess owner;

    // The owner ends before the session closes, so the teardown does not meet a clipboard that
    // gives no answer.
    void TearDown() override
    {
        endOwner();
        OutsideContentBudgetE2E::TearDown();
    }

    // Does nothing when no owner runs, so startOwner can call it for the first owner as well as
    // for a later one.
    void endOwner()
    {
        if (owner.state() != QProcess::NotRunning) {
            owner.kill();
            owner.waitForFinished(3000);
        }
    }

    void startOwner(const QStringList& arguments)
    {
        endOwner();
        // Otherwise "owning" or "sent " printed by the former owner would count for the new one.
        said_.clear();
        owner.start(QStringLiteral(CLIPBOARD_OWNER_PROGRAM), arguments);
        ASSERT_TRUE(owner.waitForStarted(5000));
        // The clipboard has changed hands only once the owner says so; a paste before that would
        // go to whoever held it earlier.
        ASSERT_TRUE(waitFor([&] { return said().contains("owning"); }, 5000))
            << owner.readAllStandardError().toStdString();
    }

    // What the owner printed so far.
    QByteArray said()
    {
        // Reading empties the process's buffer, so what was read is kept for later searches.
        said_ += owner.readAllStandardOutput();
        return said_;
    }

    // The bytes the owner's last transfer sent, once it has ended or stopped; -1 when none did.
    qint64 sentBytes()
    {
        if (!waitFor([&] { return said().contains("sent "); }, 10000))
            return -1;
        // Takes what follows "sent ", which is 5 characters long, up to the line's end: "sent 0"
        // gives 0, a real answer distinct from the -1 for a transfer that reported nothing.
        const QByteArray line = said_.mid(said_.indexOf("sent ") + 5).split('\n').front();
        return line.trimmed().toLongLong();
    }

private:
    QByteArray said_;
};

TEST_F(ClipboardOwnerE2E, CtrlVWithAnOwnerThatNeverAnswersHoldsNothingAndGivesUpAtTheDeadline)
{
    struct Case {
        const char* name;
        QStringList arguments;
        const char* pasteSays; // besides the clipboard's own line
    };
    const Case cases[] = {
        {"an owner that answers nothing", {"silent"}, nullptr},
        {"an owner that offers text and never gives it", {"no-data", "text/plain"}, "did not read from its owner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startOwner(c.arguments);
        chooseSelectAndClick(QPoint(300, 200));
        // The second case waits for the same line as the first, and would end at once on the first
        // one's message.
        log.clear();
        // Keeps -1 when the tool does not change in time, which the check for at least 0 below
        // reports.
        qint64 toolChangeMs = -1;
        QElapsedTimer sincePaste;
        sincePaste.start();
        const Cost cost = measurePaste([&] { return logged("did not answer within 5000 ms"); }, [&] {
            // A second paste and a tool change while the first paste waits.
            runTool(XDOTOOL_PROGRAM, {"key", "ctrl+v"});
            QElapsedTimer toolChange;
            toolChange.start();
            clickButton(delegate->mainToolBar, "tool-2");
            // The stored default shows that the click was handled, and not merely delivered, while
            // the paste was still pending.
            if (waitFor([&] { return defaults.integer("SelectedTool") == 2; }, 3000))
                toolChangeMs = toolChange.elapsed();
        });
        const qint64 gaveUpAfter = sincePaste.elapsed();
        // A paste that blocked the interface until the deadline would show a stall of about 5000
        // ms here.
        EXPECT_LT(cost.longestStallMs, 1000 * testsupport::timeFactor()) << "Ctrl+V held the interface";
        EXPECT_GE(toolChangeMs, 0) << "the tool did not change";
        EXPECT_LT(toolChangeMs, 1500 * testsupport::timeFactor()) << "the tool change waited for the paste";
        EXPECT_GE(gaveUpAfter, 4500) << "given up before the deadline";
        EXPECT_TRUE(graphicsOnPage().empty());
        if (c.pasteSays) {
            EXPECT_TRUE(logged(c.pasteSays)) << "the paste does not say why nothing came";
        }
    }
}

TEST_F(ClipboardOwnerE2E, ExitWhileAPasteWaitsForASilentOwnerEndsAtOnce)
{
    startOwner({"silent"});
    chooseSelectAndClick(QPoint(300, 200));
    // Prepared before Exit is clicked, so the question it asks is answered as soon as it appears
    // and costs no time.
    alerts.answer(0); // "OK"
    QElapsedTimer sincePaste;
    sincePaste.start();
    runTool(XDOTOOL_PROGRAM, {"key", "ctrl+v"});
    // Long enough for the paste to begin waiting and far shorter than its deadline, so Exit
    // arrives in the middle of the wait.
    settle(200);
    clickButton(delegate->mainToolBar, "exit");
    ASSERT_TRUE(waitFor([&] { return programExit.calls() == 1; }, 10000)) << "the program did not end";
    // Ctrl+V, the click and its settling take about 1 s; a wait for the owner would take 5 s.
    EXPECT_LT(sincePaste.elapsed(), 2500 * testsupport::timeFactor()) << "Exit waited for the clipboard";
    EXPECT_EQ(programExit.status(), std::optional(0));
}

TEST_F(ClipboardOwnerE2E, AHugeIncrementalTransferIsDroppedAtTheBoundAsItComes)
{
    // 209715200 bytes against a bound of 67108864, so a reader that takes everything first goes
    // far past the memory limit below.
    const qint64 huge = 200ll * 1024 * 1024;
    const qint64 bound = 64ll * 1024 * 1024;
    struct Case {
        const char* name;
        qint64 announced;
    };
    // An owner may announce less than it sends (the announced size is a lower bound).
    for (const Case c : {Case{"announcing its size", huge}, Case{"announcing one byte", 1}}) {
        SCOPED_TRACE(c.name);
        startOwner({"incr", "text/rtf", QString::number(huge), QString::number(c.announced)});
        chooseSelectAndClick(QPoint(300, 200));
        log.clear();
        const Cost cost = measurePaste([&] { return logged("the rich text is not placed"); });
        // The message names the bound in bytes, which ties the refusal to the size and not to a
        // fault in the text.
        EXPECT_TRUE(logged("larger than " + std::to_string(bound) + " bytes"));
        const qint64 sent = sentBytes();
        // The first case announces 209715200 and is refused at once. The second announces 1, so
        // the excess shows only while the data comes in.
        if (c.announced > bound) {
            EXPECT_EQ(sent, 0) << "refused by its announced size, before any chunk";
        } else {
            // Two pieces of 64 KiB may be on their way when the reader stops, so up to 67239936
            // bytes are accepted.
            EXPECT_LE(sent, bound + 2 * 64 * 1024) << "read past the bound";
        }
        // Needed beside the upper limit, which the -1 of a transfer that reported nothing would
        // also meet.
        EXPECT_GE(sent, 0) << "the owner's transfer did not stop";
        // One and a half times the bound, 96 MiB: room for the data read so far and some overhead,
        // but not for a second full copy.
        EXPECT_LT(cost.addedBytes, testsupport::residentBound(bound * 3 / 2)) << cost.addedBytes / (1024 * 1024) << " MB";
        EXPECT_LT(cost.longestStallMs, kStallBudgetMs);
        EXPECT_TRUE(graphicsOnPage().empty());
    }
}

TEST_F(ClipboardOwnerE2E, AnIncrementalTransferWithinTheBoundIsPasted)
{
    QByteArray text;
    // The numbered lines differ from one another, so a chunk that is lost, repeated or out of
    // order changes the text and fails the comparison.
    for (int line = 0; text.size() < 90000; ++line)
        text += "line " + QByteArray::number(line) + " of a text sent in chunks\n";
    const QString file = scratch.filePath(QStringLiteral("chunked.txt"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    // The content comes from the file, with its true size announced, so the transfer stays inside
    // the bound from start to end.
    startOwner({"incr", "text/plain", "0", QString::number(text.size()), file});
    chooseSelectAndClick(QPoint(300, 200));
    const Cost cost = measurePaste([&] { return graphicsOnPage().size() == 1; });
    ASSERT_EQ(graphicsOnPage().size(), 1u);
    ASSERT_TRUE(graphicsOnPage().front()->textStorage());
    EXPECT_EQ(graphicsOnPage().front()->textStorage()->toPlainText(), QString::fromUtf8(text));
    // The owner's count must equal the whole text, which shows that the transfer ran to its end
    // and was not cut short.
    EXPECT_EQ(sentBytes(), text.size());
    EXPECT_LT(cost.longestStallMs, kStallBudgetMs);
}
