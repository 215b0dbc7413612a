// In-place text editing on a real X desktop: the select tool chosen with its tool-bar button,
// a text graphic on the overlay's page edited as the menu command would start it, keys typed
// with XTest reaching the overlay, a click on empty canvas ending the edit, the screen showing
// the new text where the graphic is, and the tool bar's Undo taking the typing back key by key.
// Backspace and Ctrl+Z typed into an edit are the text view's, not the overlay's edit keys.
#include "tests/e2e/AnnotationSession.h"

#include "annotation/editor/ZQCanvasEditorTextView.h"
#include "annotation/model/ZQTextGraphic.h"

#include "platform/desktop/GlobalShortcuts.h"

#include <QEventLoop>
#include <QProcess>
#include <QTextCursor>
#include <QTextDocument>

namespace {

using namespace e2e;

using TextEditingE2E = AnnotationSession;

const platform::Rect kTextFrame = platform::makeRect(260, 280, 360, 80);

QTextCharFormat bigBlack()
{
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("DejaVu Sans")});
    format.setFontPointSize(28);
    format.setForeground(QColor(Qt::black));
    return format;
}

std::shared_ptr<quillray::ZQTextGraphic> textGraphic(const QString& text)
{
    auto storage = std::make_shared<QTextDocument>();
    QTextCursor(storage.get()).insertText(text, bigBlack());
    auto g = std::make_shared<quillray::ZQTextGraphic>();
    g->initWithFrameTextStorage(kTextFrame, storage);
    return g;
}

bool isInk(QColor c) { return c.red() < 70 && c.green() < 70 && c.blue() < 70; }

// The ink of a text graphic drawn alone, as a mask of its frame.
QImage referenceInk(const QString& text)
{
    auto g = textGraphic(text);
    QImage image(int(kTextFrame.size.width), int(kTextFrame.size.height), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    g->draw(painter, g->bounds());
    painter.end();
    return image;
}

// How far the two pictures (the capture's frame area and a reference) agree on where ink is:
// shared ink over all ink.
double inkAgreement(const QImage& shot, const QImage& reference)
{
    int both = 0, either = 0;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x) {
            const bool a = isInk(shot.pixelColor(int(kTextFrame.origin.x) + x, int(kTextFrame.origin.y) + y));
            const bool b = isInk(reference.pixelColor(x, y));
            both += a && b;
            either += a || b;
        }
    return either ? double(both) / either : 0;
}

// Runs xdotool while the event loop waits for input as the program's own does, so that each
// key is its own event (and its own undo step).
void xdotool(const QStringList& arguments)
{
    QProcess tool;
    QEventLoop loop;
    QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&tool, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    tool.start(QStringLiteral(XDOTOOL_PROGRAM), arguments);
    if (tool.state() != QProcess::NotRunning)
        loop.exec();
    ASSERT_EQ(tool.state(), QProcess::NotRunning) << "xdotool did not finish";
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
}

TEST_F(TextEditingE2E, TypedTextGoesIntoTheOverlayShowsOnScreenAndUndoTakesItBackKeyByKey)
{
    clickButton(delegate->mainToolBar, "enableSelect");
    ASSERT_TRUE(waitFor([&] { return !delegate->window->ignoresMouseEvents(); }));
    quillray::ZQCanvasEditor& editor = *delegate->canvasEditor;
    auto g = textGraphic(QStringLiteral("Hello"));
    editor.canvas()->contentGraphic()->addSubgraphic(g);
    editor.selectGraphicByExtendingSelection(g.get(), false);
    settle(300);

    editor.startEditingTextGraphic();
    ASSERT_EQ(editor.editingGraphic(), g.get());
    ASSERT_TRUE(waitFor([&] { return editor.textEditor() && editor.textEditor()->hasFocus(); }, 3000))
        << "the text view has no keyboard focus";
    xdotool({"key", "--delay", "60", "End"});
    xdotool({"type", "--delay", "120", " world"});
    ASSERT_TRUE(waitFor([&] { return g->textStorage()->toPlainText() == "Hello world"; }, 3000))
        << g->textStorage()->toPlainText().toStdString();

    // A click on empty canvas, away from the graphic and the bars, ends the edit.
    clickAt(QPoint(120, 620));
    ASSERT_TRUE(waitFor([&] { return !editor.editingGraphic(); }, 3000));
    EXPECT_TRUE(editor.endEditingEvent()) << "the press that ended it is kept";
    EXPECT_EQ(g->textStorage()->toPlainText(), "Hello world");
    EXPECT_TRUE(g->supergraphic());

    const QImage full = referenceInk(QStringLiteral("Hello world"));
    const QImage hello = referenceInk(QStringLiteral("Hello"));
    double agreement = 0;
    EXPECT_TRUE(waitFor([&] {
        const QImage shot = capture();
        agreement = inkAgreement(shot, full);
        return agreement > 0.7 && inkAgreement(shot, hello) < agreement - 0.2;
    }, 3000)) << "the screen does not show \"Hello world\" in the graphic's frame (agreement " << agreement << ")";

    // Undo, one key at a time.
    const QString steps[] = {"Hello worl", "Hello wor", "Hello wo", "Hello w", "Hello ", "Hello"};
    for (const QString& expected : steps) {
        clickButton(delegate->mainToolBar, "undoClicked");
        EXPECT_TRUE(waitFor([&] { return g->textStorage()->toPlainText() == expected; }, 3000))
            << "after Undo: " << g->textStorage()->toPlainText().toStdString() << ", expected "
            << expected.toStdString();
    }
    EXPECT_TRUE(waitFor([&] {
        const QImage shot = capture();
        return inkAgreement(shot, hello) > 0.7;
    }, 3000)) << "the screen does not show \"Hello\" again";
}

TEST_F(TextEditingE2E, BackspaceAndCtrlZInAnEditChangeTheTextAndLeaveThePageAlone)
{
    // The page's last step is a red stroke: an overlay Ctrl+Z would take it away.
    drawRedStroke();
    const std::shared_ptr<quillray::ZQGraphic> stroke = graphicsOnPage().front();
    clickButton(delegate->mainToolBar, "enableSelect");
    ASSERT_TRUE(waitFor([&] { return !delegate->window->ignoresMouseEvents(); }));
    quillray::ZQCanvasEditor& editor = *delegate->canvasEditor;
    auto g = textGraphic(QStringLiteral("Hello"));
    g->setFrame(platform::makeRect(180, 120, 300, 80)); // clear of the stroke
    editor.canvas()->contentGraphic()->addSubgraphic(g);
    editor.selectGraphicByExtendingSelection(g.get(), false);
    // The pointer rests over the overlay: the edit keys are taken there.
    post(MouseEventType::Moved, QPoint(120, 620));
    ASSERT_TRUE(waitFor([&] { return delegate->globalShortcuts().isEnabled(); }, 3000))
        << "the overlay does not take its edit keys under the pointer";

    editor.startEditingTextGraphic();
    ASSERT_EQ(editor.editingGraphic(), g.get());
    ASSERT_TRUE(waitFor([&] { return editor.textEditor() && editor.textEditor()->hasFocus(); }, 3000))
        << "the text view has no keyboard focus";
    EXPECT_FALSE(delegate->globalShortcuts().isEnabled()) << "the edit keys are the text view's now";
    const QImage before = capture();
    ASSERT_TRUE(strokeShows(before, isRed));

    xdotool({"key", "--delay", "60", "End"});
    xdotool({"key", "--delay", "120", "BackSpace", "BackSpace"});
    ASSERT_TRUE(waitFor([&] { return g->textStorage() && g->textStorage()->toPlainText() == "Hel"; }, 3000))
        << "Backspace did not delete in the text";
    EXPECT_EQ(editor.editingGraphic(), g.get());

    xdotool({"key", "--delay", "60", "ctrl+z"});
    ASSERT_TRUE(waitFor([&] {
        const QString now = editor.textEditor() ? editor.textEditor()->document()->toPlainText() : QString();
        return now.size() > 3 && now.startsWith("Hel");
    }, 3000)) << "Ctrl+Z did not undo in the text";
    EXPECT_EQ(editor.editingGraphic(), g.get()) << "the edit runs on";
    EXPECT_EQ(graphicsOnPage().size(), 2u);
    EXPECT_TRUE(stroke->supergraphic()) << "the page's own undo ran";
    EXPECT_TRUE(g->supergraphic());
    EXPECT_TRUE(strokeShows(capture(), isRed)) << "the screen lost the stroke";

    // The edit ends: the keys are the overlay's again, and Ctrl+Z undoes the page's last step.
    clickAt(QPoint(120, 620));
    ASSERT_TRUE(waitFor([&] { return !editor.editingGraphic(); }, 3000));
    ASSERT_TRUE(waitFor([&] { return delegate->globalShortcuts().isEnabled(); }, 3000));
    const QString ended = g->textStorage()->toPlainText();
    xdotool({"key", "--delay", "60", "ctrl+z"});
    EXPECT_TRUE(waitFor([&] { return g->textStorage() && g->textStorage()->toPlainText() != ended; }, 3000))
        << "the overlay's Ctrl+Z did not come back";
    EXPECT_TRUE(stroke->supergraphic());
}

} // namespace
