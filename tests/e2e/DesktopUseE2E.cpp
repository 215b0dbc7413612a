// What a new user meets on a real desktop, each step by XTest and checked on screen captures:
// a custom colour from the colour panel, printing through the real print dialog, a stroke that
// survives the screen follower, page keys with a pen chosen, Alt+drag on the overlay, tool
// tips, tool cursors (the shape tool's crosshair once chosen, the eraser's ring as wide as it
// cuts), the About panel's title and version, and the undo and redo keys.
#include "tests/e2e/AnnotationSession.h"

#include "annotation/app/UWPanel.h"

#include "platform/desktop/ColorPanel.h"
#include "platform/foundation/UndoManager.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QScreen>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

namespace {

using namespace e2e;

// Keys, the cursor image and where windows stand, through a connection of the test's own, as
// another client (a keyboard) would press them.
class X11Keyboard {
public:
    X11Keyboard() : display_(XOpenDisplay(nullptr)) {}
    ~X11Keyboard()
    {
        if (display_)
            XCloseDisplay(display_);
    }
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    bool ok() const { return display_ != nullptr; }

    void key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), down ? True : False, CurrentTime);
        XFlush(display_);
    }
    // Presses the modifiers, taps the key, releases the modifiers.
    void chord(std::initializer_list<KeySym> modifiers, KeySym sym)
    {
        for (KeySym m : modifiers)
            key(m, true);
        key(sym, true);
        key(sym, false);
        for (KeySym m : modifiers)
            key(m, false);
    }

    // The cursor the X server shows now.
    QImage cursorImage(QPoint* hotSpot = nullptr)
    {
        XFixesCursorImage* cursor = XFixesGetCursorImage(display_);
        if (!cursor)
            return {};
        QImage image(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < cursor->height; ++y)
            for (int x = 0; x < cursor->width; ++x)
                image.setPixel(x, y, static_cast<QRgb>(cursor->pixels[y * cursor->width + x]));
        if (hotSpot)
            *hotSpot = QPoint(cursor->xhot, cursor->yhot);
        XFree(cursor);
        return image;
    }

    // Where a window is on the root window, as the X server and the window manager have it:
    // its client area, and its frame (the client area grown by the window's
    // _NET_FRAME_EXTENTS; the client area alone while it has none). Qt's own frame geometry
    // is learnt from configure events and can stay without the frame when the window manager
    // frames the window after its last move.
    struct Placement {
        QRect client, frame;
        int titleBar() const { return client.top() - frame.top(); }
    };
    Placement placementOf(const QWidget& window)
    {
        const Window id = static_cast<Window>(window.winId());
        Window child = 0;
        int x = 0, y = 0;
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display_, id, &attributes) ||
            !XTranslateCoordinates(display_, id, DefaultRootWindow(display_), 0, 0, &x, &y, &child))
            return {};
        const QRect client(x, y, attributes.width, attributes.height);
        QRect frame = client;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, id, XInternAtom(display_, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                               XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
            format == 32 && count == 4) {
            const long* extents = reinterpret_cast<const long*>(data); // left, right, top, bottom
            frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
        }
        if (data)
            XFree(data);
        return {client, frame};
    }

private:
    Display* display_;
};

// The coloured window beneath, which turns green when a Page Down reaches it.
class PagedWindow : public ColouredWindow {
public:
    int pageDowns = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_PageDown) {
            ++pageDowns;
            colour = QColor(30, 200, 60);
            update();
        }
        ColouredWindow::keyPressEvent(event);
    }
};

class DesktopUseE2E : public AnnotationSession {
protected:
    X11Keyboard keys;

    void SetUp() override
    {
        AnnotationSession::SetUp();
        ASSERT_TRUE(keys.ok());
    }

    QRect screen() const { return QGuiApplication::primaryScreen()->geometry(); }
};

// ---- Colour panel --------------------------------------------------------------------------

TEST_F(DesktopUseE2E, ACustomColourPickedInThePanelWithThePenChosenDrawsTheStroke)
{
    choosePen();
    clickButton(delegate->mainToolBar, "orderFrontColorAndWidthPanel");
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    QWidget& dialog = panel.window();
    ASSERT_TRUE(waitFor([&] { return exposed(&dialog); }, 3000));
    settle(500);
    // It opens with the pen's colour, fully on the screen.
    EXPECT_EQ(panel.color(), platform::Color::red());
    EXPECT_TRUE(screen().contains(dialog.frameGeometry())) << "colour panel partly off the screen";

    // A basic colour cell (the first well array is the basic colours', 6 rows of 8).
    QWidget* basic = nullptr;
    for (QWidget* child : dialog.findChildren<QWidget*>())
        if (QByteArray(child->metaObject()->className()).contains("WellArray") && child->isVisible()) {
            basic = child;
            break;
        }
    ASSERT_NE(basic, nullptr);
    const QSize cell(basic->width() / 8, basic->height() / 6);
    const QPoint target = basic->mapToGlobal(QPoint(cell.width() * 3 + cell.width() / 2, cell.height() * 4 + cell.height() / 2));
    // The click lands on the panel, not on the overlay beneath it.
    clickAt(target);
    ASSERT_TRUE(waitFor([&] { return panel.color() != platform::Color::red(); }, 3000))
        << "the click did not reach the colour panel";
    const QColor picked = panel.color().toQColor();
    ASSERT_FALSE(near(picked, kBeneathColor, 30));
    EXPECT_TRUE(graphicsOnPage().empty()) << "the click drew on the overlay";
    ASSERT_TRUE(waitFor([&] { return !dialog.isVisible(); }, 3000));

    drag(strokeFrom, strokeTo);
    EXPECT_TRUE(waitFor([&] { return strokeShows(capture(), [&](QColor c) { return near(c, picked, 25); }); }, 10000))
        << "no stroke of the picked colour " << picked.name().toStdString();
}

// ---- Printing ------------------------------------------------------------------------------

// Chooses "Print to File (PDF)" in the print dialog once it is up, names the file, accepts it.
void acceptPrintDialogToFile(const QString& path)
{
    QTimer* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QPrintDialog*>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            auto* printers = dialog->findChild<QComboBox*>("printers");
            auto* fileName = dialog->findChild<QLineEdit*>("filename");
            if (!printers || !fileName)
                continue;
            for (int i = 0; i < printers->count(); ++i)
                if (printers->itemText(i).contains("PDF"))
                    printers->setCurrentIndex(i);
            fileName->setText(path);
            dialog->accept();
            poll->deleteLater();
            return;
        }
    });
    poll->start(200);
}

TEST_F(DesktopUseE2E, ThePrintDialogKeepsTheLandscapePageTwoHundredLargerWithTheWholePictureOnIt)
{
    // Green marks at the screen's four corners: the picture's corners on the page.
    const QColor mark(30, 200, 60);
    std::vector<std::unique_ptr<ColouredWindow>> corners;
    const QRect whole = screen();
    for (QPoint at : {whole.topLeft(), QPoint(whole.right() - 39, 0), QPoint(0, whole.bottom() - 39),
                      QPoint(whole.right() - 39, whole.bottom() - 39)}) {
        auto window = std::make_unique<ColouredWindow>();
        window->setWindowFlags(Qt::FramelessWindowHint);
        window->colour = mark;
        window->setGeometry(QRect(at, QSize(40, 40)));
        window->show();
        corners.push_back(std::move(window));
    }
    ASSERT_TRUE(waitFor([&] {
        for (const auto& w : corners)
            if (!exposed(w.get()))
                return false;
        return true;
    }));
    drawRedStroke();
    const std::unique_ptr<platform::Printer> real = platform::Printer::makeDefault();
    const platform::Services::Override<platform::Printer> useReal(*real);
    const QString path = scratch.filePath("dialog.pdf");
    acceptPrintDialogToFile(path);
    clickButton(delegate->mainToolBar, "printJob");
    const QByteArray pdf = waitForPdf(path, 20000);
    ASSERT_FALSE(pdf.isEmpty()) << "no PDF from the print dialog";
    EXPECT_TRUE(alerts.shown().empty());

    const auto boxes = pdfMediaBoxes(pdf);
    ASSERT_EQ(boxes.size(), 1u);
    const QSize view = screen().size();
    EXPECT_NEAR(boxes[0].first, view.width() + 200.0, 1.0);
    EXPECT_NEAR(boxes[0].second, view.height() + 200.0, 1.0);

    // The page as a picture at 72 dpi: one pixel a point.
    const QString base = scratch.filePath("page");
    ASSERT_EQ(QProcess::execute("pdftoppm", {"-r", "72", "-png", "-singlefile", path, base}), 0);
    const QImage page = QImage(base + ".png").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(page.size(), view + QSize(200, 200));
    // White margins of 100 points around the picture, the marks at its four corners, and the
    // stroke where it was on the screen.
    const QRect picture(QPoint(100, 100), view);
    for (QPoint margin : {QPoint(50, 50), QPoint(page.width() - 50, page.height() - 50)})
        EXPECT_TRUE(near(page.pixelColor(margin), Qt::white, 8)) << margin.x() << "," << margin.y();
    for (QPoint corner : {picture.topLeft(), picture.topRight(), picture.bottomLeft(), picture.bottomRight()}) {
        const QPoint inside = corner + QPoint(corner.x() == picture.left() ? 5 : -5, corner.y() == picture.top() ? 5 : -5);
        EXPECT_TRUE(near(page.pixelColor(inside), mark)) << "picture corner " << corner.x() << "," << corner.y() << ": "
                                                         << page.pixelColor(inside).name().toStdString();
    }
    for (QPoint p : pathPoints())
        EXPECT_TRUE(anyAround(page, p + QPoint(100, 100), 5, isRed)) << p.x() << "," << p.y();
}

// ---- Page keys and focus -------------------------------------------------------------------

class PageKeysE2E : public DesktopUseE2E {
protected:
    PagedWindow paged;

    void beforeStartUp() override
    {
        beneath.hide();
        paged.setGeometry(beneath.geometry());
        paged.show();
        ASSERT_TRUE(waitFor([&] { return exposed(&paged); }));
        paged.activateWindow();
        ASSERT_TRUE(waitFor([&] { return paged.isActiveWindow(); }, 3000)) << "the window beneath has no focus";
    }
};

TEST_F(PageKeysE2E, PageDownWithThePenChosenReachesTheWindowBeneath)
{
    drawRedStroke();
    EXPECT_TRUE(paged.isActiveWindow()) << "drawing took the focus from the window beneath";
    const QPoint probe(paged.geometry().left() + 30, paged.geometry().bottom() - 30);
    ASSERT_TRUE(near(capture().pixelColor(probe), kBeneathColor));
    clickButton(delegate->mainToolBar, "pageDown");
    EXPECT_TRUE(waitFor([&] { return near(capture().pixelColor(probe), QColor(30, 200, 60)); }, 3000))
        << "Page Down did not reach the window beneath";
    EXPECT_EQ(paged.pageDowns, 1);
}

// ---- Screen follower -----------------------------------------------------------------------

class NearTheEdgeE2E : public DesktopUseE2E {
protected:
    void beforeStartUp() override { post(MouseEventType::Moved, QPoint(10, 500)); settle(200); }
};

TEST_F(NearTheEdgeE2E, AStrokeDrawnRightAfterStartWithThePointerNearAnEdgeStaysOnScreen)
{
    drawRedStroke();
    ASSERT_TRUE(waitFor([&] { return strokeShows(capture(), isRed); }, 10000 * testsupport::timeFactor()));
    settle(5000); // two passes of the follower, the pointer now inside the screen's band
    EXPECT_TRUE(strokeShows(capture(), isRed)) << "the stroke left the screen";
    EXPECT_EQ(graphicsOnPage().size(), 1u);
}

// ---- Window manager ------------------------------------------------------------------------

TEST_F(DesktopUseE2E, AnAltDragLeavesTheOverlayWhereItWas)
{
    drawRedStroke();
    const QRect before = delegate->window->frameGeometry();
    ASSERT_EQ(before, screen());
    // The window manager offers no move or resize for it.
    QProcess xprop;
    xprop.start("xprop", {"-id", QString::number(delegate->window->winId()), "_NET_WM_ALLOWED_ACTIONS"});
    ASSERT_TRUE(xprop.waitForFinished(5000));
    const QString actions = QString::fromLatin1(xprop.readAllStandardOutput());
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_MOVE")) << actions.toStdString();
    EXPECT_FALSE(actions.contains("_NET_WM_ACTION_RESIZE")) << actions.toStdString();

    keys.key(XK_Alt_L, true);
    settle(100);
    drag(QPoint(700, 300), QPoint(800, 450));
    keys.key(XK_Alt_L, false);
    settle(500);
    EXPECT_EQ(delegate->window->frameGeometry(), before);
    EXPECT_TRUE(strokeShows(capture(), isRed)) << "the drawing moved with the overlay";
}

TEST_F(DesktopUseE2E, AToolTipShowsAfterHoveringAButton)
{
    const auto tipShown = [] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                return top;
        return static_cast<QWidget*>(nullptr);
    };
    QAbstractButton* undo = buttonOn(delegate->mainToolBar, "undoClicked");
    ASSERT_NE(undo, nullptr);
    const QImage before = capture();
    post(MouseEventType::Moved, undo->mapToGlobal(undo->rect().center()));
    ASSERT_TRUE(waitFor([&] { return tipShown() != nullptr; }, 5000)) << "no tool tip";
    QWidget* tip = tipShown();
    EXPECT_EQ(static_cast<QLabel*>(tip)->text(), undo->toolTip());
    settle(300);
    // On the screen: the tip's place no longer shows what it showed before.
    const QImage after = capture();
    const QPoint centre = tip->geometry().center();
    EXPECT_NE(after.pixel(centre), before.pixel(centre));
}

TEST_F(DesktopUseE2E, TheToolsCursorShowsRightAfterTheToolIsChosen)
{
    const QPoint overCanvas(400, 400);
    post(MouseEventType::Moved, overCanvas);
    settle(300);
    const QImage arrow = keys.cursorImage();
    ASSERT_FALSE(arrow.isNull());

    choosePen();
    post(MouseEventType::Moved, overCanvas); // no press
    QPoint hot;
    QImage pen;
    const QImage penPicture(PROJECT_SOURCE_ROOT "/annotation/resources/cursor_pen.png");
    ASSERT_FALSE(penPicture.isNull());
    EXPECT_TRUE(waitFor([&] {
        pen = keys.cursorImage(&hot);
        return pen.size() == penPicture.size() && hot == QPoint(0, 0) && pen != arrow;
    }, 3000)) << "the cursor is not the pen's";

    clickButton(delegate->mainToolBar, "tool-7"); // the eraser
    post(MouseEventType::Moved, overCanvas);
    EXPECT_TRUE(waitFor([&] {
        const QImage now = keys.cursorImage();
        return now != pen && now != arrow;
    }, 3000)) << "the eraser's cursor did not show";
}

TEST_F(DesktopUseE2E, TheShapeToolsCrosshairShowsAsSoonAsItIsChosen)
{
    // The arrow over the page with the mouse tool, and the crosshair as the X server shows
    // it over a window of the test's own.
    const QPoint overCanvas(400, 400);
    post(MouseEventType::Moved, overCanvas);
    settle(300);
    const QImage arrow = keys.cursorImage();
    ASSERT_FALSE(arrow.isNull());
    ColouredWindow crossWindow;
    crossWindow.setWindowFlags(Qt::FramelessWindowHint);
    crossWindow.setGeometry(700, 650, 120, 120);
    crossWindow.setCursor(Qt::CrossCursor);
    crossWindow.show();
    ASSERT_TRUE(waitFor([&] { return exposed(&crossWindow); }));
    post(MouseEventType::Moved, crossWindow.geometry().center());
    QImage cross;
    ASSERT_TRUE(waitFor([&] {
        cross = keys.cursorImage();
        return !cross.isNull() && cross != arrow;
    }, 5000)) << "no crosshair over the test's window";
    crossWindow.hide();
    post(MouseEventType::Moved, overCanvas);
    ASSERT_TRUE(waitFor([&] { return keys.cursorImage() == arrow; }, 5000));

    // The shape button, then a shape of its panel: the crosshair over the page, no press.
    clickButton(delegate->mainToolBar, "tool-6");
    ASSERT_TRUE(waitFor([&] { return defaults.integer("SelectedTool") == 6; }));
    post(MouseEventType::Moved, overCanvas);
    EXPECT_TRUE(waitFor([&] { return keys.cursorImage() == cross; }, 5000))
        << "no crosshair after the shape button";
    clickButton(delegate->shapePanel.get(), "shape-2");
    ASSERT_TRUE(waitFor([&] { return defaults.integer("SelectedShape") == 2; }));
    post(MouseEventType::Moved, overCanvas);
    EXPECT_TRUE(waitFor([&] { return keys.cursorImage() == cross; }, 5000))
        << "no crosshair after choosing a shape";
    EXPECT_TRUE(graphicsOnPage().empty());
}

// The columns between x0 and x1 where a red stroke along row y shows (in the row or the
// ones beside it).
std::vector<int> redColumns(const QImage& shot, int y, int x0, int x1)
{
    std::vector<int> columns;
    for (int x = x0; x <= x1; ++x)
        for (int dy : {-1, 0, 1})
            if (isRed(shot.pixelColor(x, y + dy))) {
                columns.push_back(x);
                break;
            }
    return columns;
}

TEST_F(DesktopUseE2E, TheEraserCutsAsWideAsItsCursorsRing)
{
    // A thin horizontal red stroke, width 2. (With the old cursors the ring was half as wide
    // as the cut.)
    choosePen();
    clickButton(delegate->mainToolBar, "orderFrontColorAndWidthPanel");
    clickButton(delegate->widthPanel.get(), "width-2");
    ASSERT_TRUE(waitFor([&] { return defaults.real("SelectedWidth") == 2.0; }));
    const int row = 420;
    drag(QPoint(220, row), QPoint(620, row), 40);
    ASSERT_EQ(graphicsOnPage().size(), 1u);
    ASSERT_TRUE(waitFor([&] { return redColumns(capture(), row, 200, 640).size() > 350; }, 3000)) << "no stroke";

    for (int width : {10, 6}) {
        SCOPED_TRACE(width);
        clickButton(delegate->mainToolBar, "orderFrontColorAndWidthPanel");
        clickButton(delegate->widthPanel.get(), ("width-" + std::to_string(width)).c_str());
        clickButton(delegate->mainToolBar, "tool-7");
        ASSERT_TRUE(waitFor([&] { return defaults.integer("SelectedTool") == 7; }));
        // The ring the cursor shows over the stroke, measured across its hot spot.
        const QPoint at(width == 10 ? 330 : 520, row);
        post(MouseEventType::Moved, at);
        QImage ring;
        QPoint hot;
        ASSERT_TRUE(waitFor([&] {
            ring = keys.cursorImage(&hot);
            return ring.width() > 30 && ring.height() > 30; // not the pen's 24 x 24
        }, 3000)) << "no eraser cursor";
        int left = ring.width(), right = -1;
        for (int x = 0; x < ring.width(); ++x)
            if (qAlpha(ring.pixel(x, hot.y())) > 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        const int ringWidth = right - left + 1;
        EXPECT_NEAR(left + right, 2 * hot.x(), 2) << "the ring is not centred on the hot spot";

        // A press there cuts the stroke: the gap on the screen is the ring's width.
        const std::vector<int> before = redColumns(capture(), row, at.x() - 100, at.x() + 100);
        clickAt(at);
        post(MouseEventType::Moved, QPoint(700, 700));
        std::vector<int> red;
        ASSERT_TRUE(waitFor([&] {
            red = redColumns(capture(), row, at.x() - 100, at.x() + 100);
            return red.size() < before.size();
        }, 3000)) << "the press cut nothing";
        int gapLeft = at.x() - 100, gapRight = at.x() + 100;
        for (int x : red) {
            if (x < at.x())
                gapLeft = std::max(gapLeft, x + 1);
            else
                gapRight = std::min(gapRight, x - 1);
        }
        // The ends of the pieces are round: the stroke's line is cut a stroke width wider
        // than the gap that shows.
        const int gap = gapRight - gapLeft + 1;
        keepForReview(capture(), ("eraser-gap-" + std::to_string(width)).c_str());
        EXPECT_NEAR(gap + 2, ringWidth, 2) << "gap " << gap << " px, ring " << ringWidth << " px";
        choosePen();
    }
}

// The columns of a window's title bar that carry the title's letters: pixels of the bar's
// rows, left of the buttons and right of the icon, that stand out from their row's colour.
int titleInk(const QImage& shot, const X11Keyboard::Placement& place)
{
    const QRect& frame = place.frame;
    const int top = frame.top() + 2, bottom = place.client.top() - 3;
    int ink = 0;
    for (int y = top; y <= bottom; ++y) {
        const QColor rowColour = shot.pixelColor(frame.left() + 24, y);
        for (int x = frame.left() + 24; x < frame.right() - 64; ++x)
            ink += near(shot.pixelColor(x, y), rowColour, 60) ? 0 : 1;
    }
    return ink;
}

TEST_F(DesktopUseE2E, AboutShowsItsWholeTitleAndTheVersion)
{
    QWidget* stand = delegate->statusStandInWindow();
    ASSERT_NE(stand, nullptr);
    clickAt(stand->frameGeometry().center());
    QMenu* menu = delegate->statusMenu();
    ASSERT_TRUE(waitFor([&] { return exposed(menu); }, 3000)) << "no status menu";
    QAction* about = menu->findChild<QAction*>("orderFrontStandardAboutPanel:");
    ASSERT_NE(about, nullptr);
    clickAt(menu->mapToGlobal(menu->actionGeometry(about).center()));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "aboutPanel" && exposed(top))
                box = qobject_cast<QMessageBox*>(top);
        return box != nullptr;
    }, 3000)) << "no About panel";
    EXPECT_EQ(box->windowTitle(), "About Quillray3");
    EXPECT_TRUE(box->informativeText().contains(QString("Version ") + QUILLRAY3_VERSION)) << box->informativeText().toStdString();
    // Framed by the window manager: a title bar above the panel.
    const auto framed = [&](const QWidget* w) { return keys.placementOf(*w).titleBar() >= 12; };
    ASSERT_TRUE(waitFor([&] { return framed(box); }, 10000)) << "the About panel has no title bar";
    box->activateWindow();
    settle(800);
    const QImage shot = capture();
    keepForReview(shot, "about");
    const X11Keyboard::Placement boxPlace = keys.placementOf(*box);
    ASSERT_TRUE(QRect(QPoint(0, 0), shot.size()).contains(boxPlace.frame));
    const int aboutInk = titleInk(shot, boxPlace);
    box->close();

    // The same title in a window wide enough for any title: the ink of the whole title.
    QWidget wide;
    wide.setWindowTitle(box->windowTitle());
    wide.setGeometry(150, 200, 900, 200);
    wide.show();
    ASSERT_TRUE(waitFor([&] { return exposed(&wide); }));
    wide.activateWindow();
    ASSERT_TRUE(waitFor([&] { return wide.isActiveWindow() && framed(&wide); }, 10000));
    settle(500);
    const int wholeInk = titleInk(capture(), keys.placementOf(wide));
    ASSERT_GT(wholeInk, 50) << "no title letters found";
    EXPECT_NEAR(aboutInk, wholeInk, wholeInk / 10) << "the title bar shows part of the title";
}

// ---- Status stand-in ------------------------------------------------------------------------

TEST_F(DesktopUseE2E, TheStatusStandInIsAboveTheOverlayAndOffTheSavedPicture)
{
    QWidget* stand = delegate->statusStandInWindow();
    ASSERT_NE(stand, nullptr) << "the test desktop has no tray, so the stand-in window is used";
    const QRect place = stand->frameGeometry();
    EXPECT_GT(place.top(), screen().center().y()) << "clear of the title bars at the top";
    // A coloured window under the stand-in's place.
    ColouredWindow under;
    under.setWindowFlags(Qt::FramelessWindowHint);
    under.setGeometry(place.adjusted(-30, -30, 30, 30).intersected(screen()));
    under.show();
    ASSERT_TRUE(waitFor([&] { return exposed(&under); }));
    choosePen();
    const QPoint probe = place.topLeft() + QPoint(3, 3);
    EXPECT_TRUE(waitFor([&] { return near(capture().pixelColor(probe), QColor(40, 40, 40), 12); }, 3000))
        << "the stand-in is not on the screen above the overlay";

    defaults.set("exportFormat", platform::PropertyList(std::int64_t{4}));
    const QString path = scratch.filePath("shot.png");
    panels.answerSave(path.toStdString());
    clickButton(delegate->mainToolBar, "saveCurrentCanvasToPic");
    QImage saved;
    ASSERT_TRUE(waitFor([&] {
        saved = QImage(path, "PNG");
        return !saved.isNull();
    }, 15000)) << "nothing saved";
    EXPECT_TRUE(near(saved.convertToFormat(QImage::Format_RGB32).pixelColor(probe), kBeneathColor))
        << "the stand-in is in the saved picture";
    EXPECT_TRUE(waitFor([&] { return exposed(stand); }, 3000)) << "the stand-in did not come back";
}

// ---- Edit keys ----------------------------------------------------------------------------

TEST_F(DesktopUseE2E, CtrlZRemovesTheLastStrokeAndCtrlShiftZOrCtrlYBringItBack)
{
    drawRedStroke();
    ASSERT_TRUE(waitFor([&] { return strokeShows(capture(), isRed); }, 3000));
    post(MouseEventType::Moved, QPoint(700, 500)); // the pointer over the overlay
    settle(300);

    keys.chord({XK_Control_L}, XK_z);
    EXPECT_TRUE(waitFor([&] { return strokeGone(capture()); }, 3000)) << "Ctrl+Z left the stroke";
    keys.chord({XK_Control_L, XK_Shift_L}, XK_z);
    EXPECT_TRUE(waitFor([&] { return strokeShows(capture(), isRed); }, 3000)) << "Ctrl+Shift+Z did not redo";
    keys.chord({XK_Control_L}, XK_z);
    ASSERT_TRUE(waitFor([&] { return strokeGone(capture()); }, 3000));
    keys.chord({XK_Control_L}, XK_y);
    EXPECT_TRUE(waitFor([&] { return strokeShows(capture(), isRed); }, 3000)) << "Ctrl+Y did not redo";
}

} // namespace
