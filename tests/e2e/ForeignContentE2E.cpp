// Foreign content on the overlay's page, on a real X desktop: text and a picture offered on
// the desktop's clipboard by another program (xclip) and pasted with Ctrl+V where the select
// tool last clicked, and a picture file and a graphic file dragged with XTest from a small
// window onto the overlay. Each is checked on the page and on a screen capture. A pasted link
// shows its icon, and a click there opens it.
#include "tests/e2e/AnnotationSession.h"

#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQImageGraphic.h"
#include "annotation/model/ZQShapeGraphic.h"
#include "annotation/model/ZQTextGraphic.h"

#include "platform/testing/FakeLinkOpener.h"

#include <QBuffer>
#include <QClipboard>
#include <QDrag>
#include <QEventLoop>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QTextDocument>
#include <QUrl>

namespace {

using namespace e2e;

const QColor kPictureColour(230, 40, 40);

bool isInk(QColor c) { return c.red() < 70 && c.green() < 70 && c.blue() < 70; }

// The bounding box of the ink in the rectangle of the image.
QRect inkBox(const QImage& image, const QRect& area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && isInk(image.pixelColor(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

void runTool(const char* program, const QStringList& arguments)
{
    QProcess tool;
    QEventLoop loop;
    QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&tool, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    tool.start(QString::fromUtf8(program), arguments);
    if (tool.state() != QProcess::NotRunning)
        loop.exec();
    ASSERT_EQ(tool.state(), QProcess::NotRunning) << program << " did not finish";
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

// A small window that drags a file list away when the mouse moves with the button down.
class FileDragSource : public QWidget {
public:
    QList<QUrl> urls;
    Qt::DropAction result = Qt::IgnoreAction;
    bool dragged = false;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(250, 220, 60)); }
    void mousePressEvent(QMouseEvent* event) override { pressedAt_ = event->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (dragged || !(event->buttons() & Qt::LeftButton) || (event->position().toPoint() - pressedAt_).manhattanLength() < 6)
            return;
        dragged = true;
        auto* drag = new QDrag(this);
        auto* mime = new QMimeData;
        mime->setUrls(urls);
        drag->setMimeData(mime);
        result = drag->exec(Qt::CopyAction);
    }

private:
    QPoint pressedAt_;
};

class ForeignContentE2E : public AnnotationSession {
protected:
    QProcess xclip;

    void TearDown() override
    {
        if (xclip.state() != QProcess::NotRunning) {
            xclip.kill();
            xclip.waitForFinished(3000);
        }
        AnnotationSession::TearDown();
    }

    // xclip owns the clipboard with the bytes of one format until it is ended.
    void offerOnClipboard(const QString& format, const QByteArray& bytes)
    {
        xclip.start(QStringLiteral(XCLIP_PROGRAM), {"-quiet", "-selection", "clipboard", "-t", format, "-i"});
        ASSERT_TRUE(xclip.waitForStarted(5000));
        xclip.write(bytes);
        xclip.closeWriteChannel();
        ASSERT_TRUE(waitFor([&] {
            const QMimeData* offered = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
            return offered && offered->hasFormat(format);
        }, 5000)) << "the clipboard does not offer " << format.toStdString();
    }

    void chooseSelectAndClick(QPoint at)
    {
        clickButton(delegate->mainToolBar, "enableSelect");
        ASSERT_TRUE(waitFor([&] { return !delegate->window->ignoresMouseEvents(); }));
        settle(200);
        clickAt(at);
        ASSERT_EQ(delegate->canvasEditor->currentPointForPaste(), (platform::Point{float(at.x()), float(at.y())}));
    }

    // A click on empty canvas, away from the bars: the selection's handles go.
    void clickAway()
    {
        clickAt(QPoint(120, 620));
        ASSERT_TRUE(waitFor([&] { return delegate->canvasEditor->selectedGraphics().empty(); }, 3000));
        settle(200);
    }

    // Drags the file from a small window of the test, above the overlay, to the point with
    // XTest, the select tool chosen.
    void dragFileOntoOverlay(FileDragSource& source, const QString& file, QPoint to)
    {
        clickButton(delegate->mainToolBar, "enableSelect");
        ASSERT_TRUE(waitFor([&] { return !delegate->window->ignoresMouseEvents(); }));
        source.urls = {QUrl::fromLocalFile(file)};
        source.setWindowFlag(Qt::FramelessWindowHint);
        source.setGeometry(700, 120, 80, 60);
        platform::WindowStack::shared().setLevel(source, platform::WindowLevel::Maximum);
        platform::WindowStack::shared().orderFront(source);
        ASSERT_TRUE(waitFor([&] { return exposed(&source); }));
        settle(300);

        const QPoint from = source.mapToGlobal(source.rect().center());
        post(MouseEventType::Moved, from);
        settle(100);
        int at = 0;
        QTimer::singleShot(at, [&] { post(MouseEventType::LeftDown, from); });
        const int steps = 30;
        for (int i = 1; i <= steps; ++i)
            QTimer::singleShot(at += 30, [&, from, to, i] { post(MouseEventType::LeftDragged, from + (to - from) * i / steps); });
        QTimer::singleShot(at += 200, [&, to] { post(MouseEventType::LeftDragged, to); });
        QTimer::singleShot(at += 200, [&, to] { post(MouseEventType::LeftUp, to); });
        settle(at + 500);
        ASSERT_TRUE(source.dragged) << "the drag did not start";
    }

    static QImage picture()
    {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(kPictureColour);
        return image;
    }

    // Whether the capture shows the picture exactly over the rectangle.
    static bool showsPictureAt(const QImage& shot, QRect where)
    {
        const QPoint inside[] = {where.topLeft() + QPoint(2, 2), where.bottomRight() - QPoint(2, 2), where.center()};
        const QPoint outside[] = {where.topLeft() - QPoint(3, 3), where.bottomRight() + QPoint(3, 3)};
        for (QPoint p : inside)
            if (!near(shot.pixelColor(p), kPictureColour, 30))
                return false;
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
    runTool(XDOTOOL_PROGRAM, {"key", "ctrl+v"});
    ASSERT_TRUE(waitFor([&] { return graphicsOnPage().size() == 1; }, 3000)) << "nothing was pasted";
    auto* text = dynamic_cast<quillray::ZQTextGraphic*>(graphicsOnPage().front().get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->textStorage()->toPlainText(), "Hello");
    EXPECT_EQ(text->frame().origin, (platform::Point{300, 200}));

    clickAway();
    // The same text drawn alone tells where its ink lies inside the frame.
    const platform::Rect frame = text->frame();
    QImage alone(int(frame.size.width), int(frame.size.height), QImage::Format_RGB32);
    alone.fill(Qt::white);
    {
        QPainter painter(&alone);
        text->draw(painter, text->bounds());
    }
    const QRect expected = inkBox(alone, alone.rect()).translated(300, 200);
    ASSERT_TRUE(expected.isValid());
    EXPECT_GE(expected.left(), 310) << "the text starts 10 units into the frame";
    QRect shown;
    EXPECT_TRUE(waitFor([&] {
        shown = inkBox(capture(), QRect(280, 180, int(frame.size.width) + 40, int(frame.size.height) + 40));
        return shown.isValid() && std::abs(shown.left() - expected.left()) <= 2
            && std::abs(shown.top() - expected.top()) <= 2 && std::abs(shown.width() - expected.width()) <= 3;
    }, 3000)) << "ink at " << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height()
              << ", expected " << expected.x() << "," << expected.y() << " " << expected.width() << "x"
              << expected.height();
}

TEST_F(ForeignContentE2E, ALinkFromAnotherProgramShowsItsIconAndAClickThereOpensIt)
{
    platform::testing::FakeLinkOpener opener;
    platform::Services::Override<platform::LinkOpener> useOpener(opener);
    offerOnClipboard("text/uri-list", "https://example.org/notes\r\n");
    chooseSelectAndClick(QPoint(300, 200));
    runTool(XDOTOOL_PROGRAM, {"key", "ctrl+v"});
    ASSERT_TRUE(waitFor([&] { return graphicsOnPage().size() == 1; }, 3000)) << "nothing was pasted";
    const std::shared_ptr<quillray::ZQGraphic> link = graphicsOnPage().front();
    ASSERT_EQ(link->URL(), QUrl("https://example.org/notes"));
    clickAway();

    // The icon on the screen where the graphic says it is (the page is the screen here).
    const QImage icon = quillray::ZQGraphic::cornerIconImage("Object-URL-Link.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull());
    const platform::Rect inPage = link->convertRectToGraphic(link->URLCornerIconRect(), nullptr);
    const QPoint corner(int(std::lround(inPage.origin.x)), int(std::lround(inPage.origin.y)));
    const auto showsIcon = [&](const QImage& shot) {
        int opaque = 0, matching = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x) {
                const QColor c = icon.pixelColor(x, y);
                if (c.alpha() < 255)
                    continue;
                ++opaque;
                matching += near(shot.pixelColor(corner + QPoint(x, y)), c, 40);
            }
        return opaque > 0 && matching * 10 >= opaque * 9;
    };
    EXPECT_TRUE(waitFor([&] { return showsIcon(capture()); }, 3000)) << "the screen does not show the link icon";
    EXPECT_TRUE(opener.opened.empty());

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
    EXPECT_EQ(source.result, Qt::CopyAction);
    EXPECT_NE(dynamic_cast<quillray::ZQImageGraphic*>(graphicsOnPage().front().get()), nullptr);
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
    EXPECT_EQ(graphicsOnPage().front()->frame(), platform::makeRect(370, 280, 60, 40));
    clickAway();
    EXPECT_TRUE(waitFor([&] { return showsPictureAt(capture(), QRect(372, 282, 56, 36)); }, 3000))
        << "the screen does not show the graphic centred on the pointer";
}

} // namespace
