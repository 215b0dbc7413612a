// In-place text editing in the canvas editor: the life cycle (angle, rotatable flag, frame,
// what ends an edit), typing with and without width tracking, undo afterwards, the text
// view's drawing against the graphic's own, and the text commands on the selection.
#include "annotation/editor/ZQCanvasEditorTextView.h"
#include "annotation/editor/ZQGraphicHandle.h"
#include "annotation/model/ZQTextGraphic.h"

#include "tests/annotation/editor/EditorTestSupport.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Services.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace quillray;
using editortest::TestDelegate;
using platform::makeRect;
using platform::Rect;

namespace {

// Family and size are set explicitly, so the texts do not take the application's default font.
QTextCharFormat textFormat(float pointSize = 12)
{
    QTextCharFormat f;
    f.setFontFamilies({QStringLiteral("DejaVu Sans")});
    f.setFontPointSize(pointSize);
    return f;
}

// The format is inserted with the characters, so it belongs to the text itself and is not a
// default of the document.
ZQTextStorage makeText(const QString& text)
{
    auto storage = std::make_shared<QTextDocument>();
    QTextCursor(storage.get()).insertText(text, textFormat());
    return storage;
}

QString textOf(const ZQGraphic& g)
{
    return g.textStorage() ? g.textStorage()->toPlainText() : QString();
}

struct EditingFixture : ::testing::Test {
    editortest::TestPage t{{400, 300}};
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(t);

    // Puts a text graphic on the page and settles it. The undo tests rely on no step being left
    // from this, so that what they find afterwards comes from the edit.
    std::shared_ptr<ZQTextGraphic> addText(const Rect& frame, const QString& text, float angle = 0,
                                           bool rotatable = true)
    {
        auto g = std::make_shared<ZQTextGraphic>();
        g->initWithFrameTextStorage(frame, makeText(text));
        g->setAngle(angle);
        g->setRotatable(rotatable);
        t.page->contentGraphic()->addSubgraphic(g);
        t.settle();
        return g;
    }
    // One key event's worth of typing at the end of the edited text.
    void type(const QString& text)
    {
        ZQCanvasEditorTextView* view = editor->textEditor();
        // A fatal assertion leaves this helper only; the calling test goes on, with nothing typed.
        ASSERT_NE(view, nullptr);
        QTextCursor cursor = view->textCursor();
        // Moving to the end also drops a selection, which the insertion would otherwise replace.
        cursor.movePosition(QTextCursor::End);
        view->setTextCursor(cursor);
        view->insertPlainText(text);
        // Ending the event here makes each call one undo step: five calls in a row give five
        // steps.
        t.endEvent();
    }
    int undoSteps()
    {
        int steps = 0;
        while (t.undo->canUndo() && steps < 1000) {
            t.undo->undo();
            ++steps;
        }
        return steps;
    }
};

// ---- Life cycle -----------------------------------------------------------------------------

struct LifeCycleCase {
    const char* name;
    float angle;
    bool rotatable;
    bool trackingWidth;
};

TEST_F(EditingFixture, AnEditStandsTheGraphicUprightAndGivesEverythingBackWithoutUndoSteps)
{
    const LifeCycleCase cases[] = {
        {"upright, fixed width", 0, true, false},
        {"at 30 degrees", 30, true, false},
        {"at 30 degrees, not rotatable", 30, false, false},
        {"at 30 degrees, width tracking", 30, true, true},
        {"not rotatable, width tracking", 30, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fractions in the origin would show it if starting or ending the edit rounded the
        // frame.
        auto g = addText(makeRect(40.5f, 30.25f, 150, 60), "Hello", c.angle, c.rotatable);
        const Rect frame = g->frame();
        int announced = 0;
        auto token = editor->keyValueAnnouncer().addObserver(
            ZQCanvasEditor::EditingGraphicKey, [&](std::string_view, KeyValueAnnouncer::Phase) { ++announced; });

        editor->startEditingGraphicWithEventTrackingWidth(g.get(), nullptr, c.trackingWidth);
        ASSERT_EQ(editor->editingGraphic(), g.get());
        ASSERT_NE(editor->textEditor(), nullptr);
        // During the edit the graphic is upright and not rotatable in every case, whatever it was
        // before; the end has to restore both values.
        EXPECT_EQ(g->angle(), 0.0f);
        EXPECT_FALSE(g->rotatable());
        EXPECT_EQ(g->frame(), frame) << "starting moves nothing";
        // The text area lies 10 inside the frame on every side: 150 x 60 at (40.5, 30.25) gives a
        // view of 130 x 40 at (50.5, 40.25).
        EXPECT_EQ(editor->textEditor()->frame(), platform::insetBy(frame, 10, 10));
        EXPECT_EQ(editor->textEditor()->document()->toPlainText(), "Hello");
        EXPECT_NE(editor->textEditor()->document(), g->textStorage().get()) << "the view edits a copy";

        editor->endEditing();
        EXPECT_EQ(editor->editingGraphic(), nullptr);
        EXPECT_EQ(editor->textEditor(), nullptr);
        EXPECT_EQ(g->angle(), c.angle);
        EXPECT_EQ(g->rotatable(), c.rotatable);
        EXPECT_EQ(g->frame(), frame);
        EXPECT_EQ(announced, 4);
        // The event is ended before asking, so that a step registered during the edit would be
        // seen.
        t.endEvent();
        EXPECT_FALSE(t.undo->canUndo());
        g->removeFromSupergraphic();
        t.settle();
    }
}

TEST_F(EditingFixture, StartingAndEndingTwiceOrForAnotherGraphicDoesNothing)
{
    auto a = addText(makeRect(10, 10, 100, 40), "A");
    auto b = addText(makeRect(10, 100, 100, 40), "B");
    editor->endEditingForGraphic(a.get()); // nothing edited
    editor->startEditingGraphicWithEvent(a.get(), nullptr);
    ZQCanvasEditorTextView* view = editor->textEditor();
    editor->startEditingGraphicWithEvent(a.get(), nullptr);
    // Starting again on the same graphic keeps the running edit; a restart would have made another
    // view.
    EXPECT_EQ(editor->textEditor(), view);
    editor->endEditingForGraphic(b.get());
    EXPECT_EQ(editor->editingGraphic(), a.get());

    auto rect = t.add(makeRect(200, 10, 50, 50)); // not editable
    // The edit of the first text ends here, so that the null below can only mean that the
    // rectangle was refused.
    editor->endEditing();
    editor->startEditingGraphicWithEvent(rect.get(), nullptr);
    EXPECT_EQ(editor->editingGraphic(), nullptr);
    editor->startEditingTextGraphic(); // empty selection
    EXPECT_EQ(editor->editingGraphic(), nullptr);
    editor->selectGraphicByExtendingSelection(b.get(), false);
    // This variant takes its graphic from the selection, which is why it did nothing a moment ago
    // and now edits the second text.
    editor->startEditingTextGraphic();
    EXPECT_EQ(editor->editingGraphic(), b.get());
}

TEST_F(EditingFixture, StartingBWhileAIsEditedEndsAFirst)
{
    // The 30 degrees make it visible that the first edit was ended in full, with its angle given
    // back, and not just replaced.
    auto a = addText(makeRect(10, 10, 100, 40), "A", 30);
    auto b = addText(makeRect(10, 100, 100, 40), "B");
    editor->startEditingGraphicWithEvent(a.get(), nullptr);
    type("a");
    editor->startEditingGraphicWithEvent(b.get(), nullptr);
    EXPECT_EQ(editor->editingGraphic(), b.get());
    EXPECT_EQ(textOf(*a), "Aa");
    EXPECT_EQ(a->angle(), 30.0f);
    EXPECT_TRUE(a->rotatable());
    // The link from graphic to editor moves along with the edit: cleared on the first, set on the
    // second.
    EXPECT_EQ(a->editor(), nullptr);
    EXPECT_EQ(b->editor(), editor.get());
}

TEST_F(EditingFixture, EveryEndTriggerEndsTheEditAndKeepsTheTypedText)
{
    // One way an edit ends without a call to end it. The flag tells whether the graphic is still
    // on its page afterwards.
    struct Trigger {
        const char* name;
        std::function<void(EditingFixture&, ZQTextGraphic&)> run;
        bool graphicStays;
    };
    const Trigger triggers[] = {
        {"zoom", [](EditingFixture& f, ZQTextGraphic&) { f.editor->setScale(2); }, true},
        {"view resize", [](EditingFixture& f, ZQTextGraphic&) { f.editor->setFrameSize({500, 400}); }, true},
        {"selection change", [](EditingFixture& f, ZQTextGraphic&) {
             // The edited graphic was never selected here, so selecting another one is enough to
             // end the edit.
             f.editor->selectGraphicByExtendingSelection(f.t.add(makeRect(300, 200, 20, 20)).get(), false);
         }, true},
        {"angle change", [](EditingFixture&, ZQTextGraphic& g) { g.setAngle(45); }, true},
        {"page change", [](EditingFixture& f, ZQTextGraphic&) {
             // Only the editor changes its page; the graphic stays on the old one, which the
             // fixture still holds.
             f.editor->setCanvas(ZQCanvas::create({400, 300}));
         }, true},
        {"removal", [](EditingFixture&, ZQTextGraphic& g) { g.removeFromSupergraphic(); }, false},
        {"focus loss", [](EditingFixture& f, ZQTextGraphic&) {
             // The event is sent by hand because this editor is not shown. A loss by the Tab key
             // ends the edit at once, unlike one by the mouse, which is tested further down.
             QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
             QApplication::sendEvent(f.editor->textEditor(), &out);
         }, true},
    };
    for (const auto& trigger : triggers) {
        SCOPED_TRACE(trigger.name);
        // The zoom, resize and page triggers leave the editor changed, so every trigger gets a new
        // one.
        editor = editortest::makeEditor(t);
        auto g = addText(makeRect(20, 20, 120, 50), "Note", 30);
        editor->startEditingGraphicWithEvent(g.get(), nullptr);
        type(" typed");
        trigger.run(*this, *g);
        EXPECT_EQ(editor->editingGraphic(), nullptr);
        EXPECT_EQ(editor->textEditor(), nullptr);
        EXPECT_EQ(textOf(*g), "Note typed");
        EXPECT_EQ(g->editor(), nullptr);
        EXPECT_EQ(g->supergraphic() != nullptr, trigger.graphicStays);
        // This holds for the angle trigger too: the 45 it sets ends the edit, and the 30 saved at
        // the start then replaces it.
        EXPECT_EQ(g->angle(), 30.0f) << "the saved angle comes back";
        g->removeFromSupergraphic();
        t.settle();
    }
}

TEST_F(EditingFixture, RealFocusLossEndsTheEditButTheContextMenuAndAnotherWindowDoNot)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    // Adding the editor to the layout makes it a child of the window, which deletes it; the
    // fixture must therefore give up its ownership first.
    ZQCanvasEditor* shown = editor.release();
    layout->addWidget(shown);
    layout->addWidget(other);
    window.resize(400, 340);
    window.show();
    window.activateWindow();
    // Keyboard focus is only given inside an active window, so the edit has to wait for that.
    ASSERT_TRUE(testsupport::waitFor([&] { return window.isActiveWindow(); }));
    auto g = addText(makeRect(20, 20, 120, 50), "Note");
    shown->startEditingGraphicWithEvent(g.get(), nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return shown->textEditor() && shown->textEditor()->hasFocus(); }));
    // These losses are only simulated. The text view keeps the real focus, and the move to the
    // line edit afterwards is therefore a genuine loss.
    for (Qt::FocusReason kept : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, kept);
        QApplication::sendEvent(shown->textEditor(), &out);
        EXPECT_EQ(shown->editingGraphic(), g.get());
    }
    other->setFocus(Qt::TabFocusReason);
    // No waiting is needed: the edit has ended by the time the focus call returns.
    EXPECT_EQ(shown->editingGraphic(), nullptr);
    EXPECT_FALSE(shown->endEditingEvent());
}

// A handle over a fixed view square.
class SquareHandle : public ZQGraphicHandle {
public:
    explicit SquareHandle(Rect square) : square_(square) {}
    Rect handleRectInViewForGraphic(ZQCanvasEditor&, ZQGraphic&) override { return square_; }
    // The square is in view coordinates and the same for every graphic, so a test can work out
    // beforehand which points hit it.
    bool hitTestInViewForGraphic(platform::Point p, ZQCanvasEditor&, ZQGraphic&) override
    {
        return platform::containsPoint(square_, p);
    }
    // The handle neither draws nor tracks: the test using it only asks whether the editor would
    // take the focus.
    void drawInViewForGraphic(QPainter&, ZQCanvasEditor&, ZQGraphic&) override {}
    void trackMouseInViewForGraphicWithEventSource(const ZQEvent&, ZQCanvasEditor&, ZQGraphic&,
                                                   ZQEventSource*) override
    {
    }
    void setNeedsDisplayInViewForGraphic(ZQCanvasEditor&, ZQGraphic&) override {}
    void resetCursorRectsInViewForGraphic(ZQCanvasEditor&, ZQGraphic&) override {}

private:
    Rect square_;
};

TEST_F(EditingFixture, WhileEditingAPressOnAHandleDoesNotTakeTheFocus)
{
    TestDelegate delegate;
    delegate.answered = {TestDelegate::Op::GraphicHandlesForGraphic};
    delegate.handles = [](ZQGraphic*) {
        // The square is centred on (140, 70), the bottom right corner of the text graphic that
        // runs from (20, 20) over 120 x 50.
        return std::vector<std::shared_ptr<ZQGraphicHandle>>{std::make_shared<SquareHandle>(makeRect(136, 66, 8, 8))};
    };
    editor->setDelegate(&delegate);
    auto g = addText(makeRect(20, 20, 120, 50), "Note");
    editor->selectGraphicByExtendingSelection(g.get(), false);
    const ZQEvent onHandle = editortest::press(140, 70), elsewhere = editortest::press(300, 200);
    // The same point with another event type shows that only a press on the handle is refused, not
    // every event there.
    ZQEvent drag = onHandle;
    drag.type = ZQEventType::LeftMouseDragged;
    EXPECT_TRUE(editor->acceptsFirstResponder(&onHandle)) << "not editing";
    editor->startEditingGraphicWithEvent(g.get(), nullptr);
    // By refusing the focus the editor leaves it with the text view, whose loss of it could end
    // the edit.
    EXPECT_FALSE(editor->acceptsFirstResponder(&onHandle));
    EXPECT_TRUE(editor->acceptsFirstResponder(&elsewhere));
    EXPECT_TRUE(editor->acceptsFirstResponder(&drag));
    EXPECT_TRUE(editor->acceptsFirstResponder(nullptr));
    editor->setDelegate(nullptr); // it goes before the editor
}

TEST_F(EditingFixture, FocusTakenByAPressElsewhereEndsTheEditWhenTheEventLoopReturns)
{
    auto g = addText(makeRect(20, 20, 120, 50), "Note");
    editor->startEditingGraphicWithEvent(g.get(), nullptr);
    // With the mouse as the reason the edit outlives the event itself and ends only once the event
    // loop has run again.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(editor->textEditor(), &out);
    EXPECT_EQ(editor->editingGraphic(), g.get()) << "the press decides first";
    ASSERT_TRUE(testsupport::waitFor([&] { return !editor->editingGraphic(); }, 2000));
    EXPECT_FALSE(editor->endEditingEvent()) << "no press of the editor's ended it";
}

TEST_F(EditingFixture, AnEditLeftEmptyRemovesTheGraphicUnlessItHasAnAudioNote)
{
    for (bool noted : {false, true}) {
        SCOPED_TRACE(noted ? "with an audio note" : "plain");
        auto g = addText(makeRect(20, 20, 120, 50), "Gone");
        if (noted)
            g->setAudioFile(QUrl::fromLocalFile("/tmp/note.m4a"));
        t.settle();
        editor->startEditingGraphicWithEvent(g.get(), nullptr);
        // Clearing the text does not remove the graphic yet; the text is judged when the edit
        // ends.
        editor->textEditor()->clear();
        t.endEvent();
        editor->endEditing();
        // The plain graphic is gone, while the one with the note stays on the page with its empty
        // text.
        EXPECT_EQ(g->supergraphic() != nullptr, noted);
        g->removeFromSupergraphic();
        t.settle();
    }
}

TEST_F(EditingFixture, AnEditWhoseGraphicGoesAwayEndsCleanlySelectedOrNot)
{
    // Each trigger ends the edit while the graphic leaves the page (or, unselected, while
    // another graphic goes): the selection change, the end of the edit and the removal run
    // inside one another.
    struct Trigger {
        const char* name;
        bool emptied; // the text is cleared first
        // fresh: a graphic on the page that no one selected.
        std::function<void(EditingFixture&, ZQTextGraphic&, ZQGraphic& fresh)> run;
    };
    const Trigger triggers[] = {
        {"removal", false, [](EditingFixture&, ZQTextGraphic& g, ZQGraphic&) { g.removeFromSupergraphic(); }},
        {"delete command", false, [](EditingFixture& f, ZQTextGraphic&, ZQGraphic&) { f.editor->delete_(); }},
        {"Backspace", false, [](EditingFixture& f, ZQTextGraphic&, ZQGraphic&) { f.editor->keyDown(127); }},
        {"emptied, edit ended", true, [](EditingFixture& f, ZQTextGraphic&, ZQGraphic&) { f.editor->endEditing(); }},
        {"emptied, unselected", true,
         [](EditingFixture& f, ZQTextGraphic&, ZQGraphic&) { f.editor->unselectGraphic(f.editor->selectedGraphic()); }},
        {"emptied, selection cleared", true,
         [](EditingFixture& f, ZQTextGraphic&, ZQGraphic&) { f.editor->unselectAllGraphics(); }},
        {"emptied, another selected", true,
         [](EditingFixture& f, ZQTextGraphic&, ZQGraphic& fresh) {
             // The fresh graphic is selected in neither round, so replacing or extending the
             // selection is a real change in both.
             f.editor->selectGraphicByExtendingSelection(&fresh, false);
         }},
        {"emptied, selection extended", true,
         [](EditingFixture& f, ZQTextGraphic&, ZQGraphic& fresh) {
             f.editor->selectGraphicByExtendingSelection(&fresh, true);
         }},
        {"emptied, page changed", true,
         [](EditingFixture& f, ZQTextGraphic&, ZQGraphic&) { f.editor->setCanvas(ZQCanvas::create({400, 300})); }},
    };
    // Each trigger runs twice: once with the edited graphic selected, once with another graphic
    // selected in its place.
    for (const auto& trigger : triggers)
        for (bool selected : {true, false}) {
            SCOPED_TRACE(::testing::Message() << trigger.name << (selected ? ", selected" : ", unselected"));
            editor = editortest::makeEditor(t);
            auto g = addText(makeRect(20, 20, 120, 50), "Note");
            auto other = t.add(makeRect(300, 200, 20, 20));
            auto fresh = t.add(makeRect(340, 200, 20, 20));
            editor->selectGraphicByExtendingSelection(selected ? g.get() : other.get(), false);
            editor->startEditingGraphicWithEvent(g.get(), nullptr);
            // The emptied cases start the trigger with no text left, so ending the edit removes
            // the graphic while the trigger is still at work.
            if (trigger.emptied) {
                editor->textEditor()->clear();
                t.endEvent();
            }
            trigger.run(*this, *g, *fresh);
            t.settle();

            EXPECT_EQ(editor->editingGraphic(), nullptr);
            EXPECT_EQ(editor->textEditor(), nullptr);
            EXPECT_EQ(g->editor(), nullptr);
            // Fails only if both hold: the graphic is selected and is no longer on a page.
            EXPECT_FALSE(editor->isGraphicSelected(g.get()) && !g->supergraphic());
            for (const auto& s : editor->selectedGraphics())
                EXPECT_NE(s->supergraphic(), nullptr) << "a graphic off the page stays selected";
            // The edited graphic goes when it was the one deleted or its text ended empty.
            const bool deleted = std::string_view(trigger.name) == "removal"
                || (selected && !trigger.emptied);
            // For example, the delete command in the unselected round gives false on both sides,
            // as only the other graphic was deleted. With the edited graphic selected both sides
            // are true.
            EXPECT_EQ(g->supergraphic() == nullptr, deleted || trigger.emptied);
            if (!trigger.emptied && g->supergraphic()) {
                EXPECT_EQ(textOf(*g), "Note");
            }
            g->removeFromSupergraphic();
            other->removeFromSupergraphic();
            fresh->removeFromSupergraphic();
            t.settle();
        }
}

// ---- Typing ---------------------------------------------------------------------------------

TEST_F(EditingFixture, WithWidthTrackingALongLineWidensTheViewAndTheGraphicToTheRight)
{
    auto g = addText(makeRect(30, 40, 60, 40), "Hi");
    // Shrinks the frame to the text, so that whatever is typed next cannot fit without widening
    // it.
    g->setFrameSizeConstrainWithScale(g->naturalSize(), false, false);
    t.settle();
    const Rect before = g->frame();
    editor->startEditingGraphicWithEventTrackingWidth(g.get(), nullptr, true);
    type(" there, a rather long line of text");
    ZQCanvasEditorTextView* view = editor->textEditor();
    // The view alone, without the margins, is already wider than the whole graphic was.
    EXPECT_GT(view->frame().size.width, before.size.width);
    EXPECT_EQ(view->document()->documentLayout()->blockBoundingRect(view->document()->begin()).height(),
              view->document()->documentLayout()->documentSize().height()) << "one line";
    const Rect now = g->frame();
    EXPECT_EQ(now.origin, before.origin);
    // The 20 is the margin of 10 on the left and on the right, which the view does not cover.
    EXPECT_FLOAT_EQ(now.size.width, view->frame().size.width + 20);
    // An unchanged height shows that the longer text was not wrapped.
    EXPECT_FLOAT_EQ(now.size.height, before.size.height);
    EXPECT_EQ(textOf(*g), "Hi there, a rather long line of text") << "the graphic follows every change";
}

TEST_F(EditingFixture, WithoutTrackingTheTextWrapsAndTheGraphicGrowsDownwards)
{
    auto g = addText(makeRect(30, 40, 120, 40), "Hi");
    editor->startEditingGraphicWithEvent(g.get(), nullptr);
    type(" there, a rather long text that wraps at the width of the graphic");
    ZQCanvasEditorTextView* view = editor->textEditor();
    // The graphic's 120 less 10 on either side; without tracking this width stays fixed while
    // typing.
    EXPECT_EQ(view->frame().size.width, 100);
    const Rect now = g->frame();
    EXPECT_EQ(now.origin, (platform::Point{30, 40}));
    EXPECT_EQ(now.size.width, 120);
    // The graphic began at 40 high, 20 of it for text; more than 60 means that the text area has
    // at least doubled.
    EXPECT_GT(now.size.height, 60);
    EXPECT_FLOAT_EQ(now.size.height, view->frame().size.height + 20);
    EXPECT_GT(view->document()->begin().layout()->lineCount(), 2);
}

TEST_F(EditingFixture, AfterAnEditUndoWalksBackOnlyTheChangeTextSteps)
{
    // The angle makes starting and ending the edit turn the graphic as well, and neither turn may
    // appear among the undo steps.
    auto g = addText(makeRect(30, 40, 120, 40), "Hi", 30);
    editor->startEditingGraphicWithEvent(g.get(), nullptr);
    // Five calls make five steps. The last text is long enough to wrap, so the frame grows too.
    for (const char* key : {" t", "h", "e", "r", "e, and more text to wrap the line"})
        type(QString::fromLatin1(key));
    editor->endEditing();
    t.endEvent();
    const Rect grown = g->frame();
    int steps = 0;
    while (t.undo->canUndo()) {
        // The name belongs to the step that would be undone next, so it has to be read before
        // undoing.
        EXPECT_EQ(t.undo->undoActionName(), "Change Text");
        t.undo->undo();
        ++steps;
        // Stops the loop as soon as there is a sixth step, instead of undoing on and on.
        ASSERT_LE(steps, 5);
    }
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(textOf(*g), "Hi");
    EXPECT_EQ(g->frame(), grown) << "the machinery's frame changes are not steps";
    EXPECT_EQ(g->angle(), 30.0f);
}

TEST_F(EditingFixture, TheViewFollowsTheGraphicWhenItChanges)
{
    auto g = addText(makeRect(30, 40, 120, 40), "Hi");
    // Tracking is on at the start, so that the change to a fixed width below can be seen.
    editor->startEditingGraphicWithEventTrackingWidth(g.get(), nullptr, true);
    g->setFrame(makeRect(50, 60, 200, 80));
    ZQCanvasEditorTextView* view = editor->textEditor();
    // The new frame less 10 on every side: (50, 60) becomes (60, 70), and 200 x 80 becomes 180 x
    // 60.
    EXPECT_EQ(view->frame(), makeRect(60, 70, 180, 60));
    EXPECT_FALSE(view->isHorizontallyResizable()) << "the graphic's width from now on";
    // Laying the view out again must not resize the graphic in turn, although the short text needs
    // far less than 80 in height.
    EXPECT_EQ(g->frame(), makeRect(50, 60, 200, 80));
}

TEST_F(EditingFixture, AtAnotherScaleTheViewCoversTheTextAreaOnScreenAndTheGraphicFollowsInCanvasUnits)
{
    // The scale is set before the edit starts, as a zoom would end it.
    editor->setScale(2);
    auto g = addText(makeRect(30, 40, 120, 40), "Hi");
    editor->startEditingGraphicWithEvent(g.get(), nullptr);
    ZQCanvasEditorTextView* view = editor->textEditor();
    // The margin of 10 canvas units is 20 in the view at scale 2, so a frame shown as 240 x 80
    // leaves a view of 200 x 40.
    EXPECT_EQ(view->frame(), platform::insetBy(editor->transformRectFromCanvas(g->frame()), 20, 20));
    type(" there, a rather long text that wraps at the width of the graphic");
    const Rect now = g->frame();
    EXPECT_EQ(now.origin, (platform::Point{30, 40}));
    EXPECT_FLOAT_EQ(now.size.width, 120);
    EXPECT_GT(now.size.height, 60);
    // View units are halved before the margins are added: a view 100 high belongs to a graphic 70
    // high.
    EXPECT_FLOAT_EQ(now.size.height, view->frame().size.height / 2 + 20);
    editor->endEditing();
    EXPECT_EQ(g->frame(), now);
}

// ---- Drawing --------------------------------------------------------------------------------

QImage grabEditor(ZQCanvasEditor& editor)
{
    QImage image(editor.size(), QImage::Format_ARGB32_Premultiplied);
    // A new image has undefined pixels; what the editor does not paint must be alike in both
    // pictures.
    image.fill(Qt::white);
    editor.render(&image);
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST_F(EditingFixture, TheTextViewDrawsTheTextWhereAndAsTheGraphicDoes)
{
    editor->show();
    auto g = addText(makeRect(40, 30, 220, 80), "Hello world, gyp");
    const QImage own = grabEditor(*editor);
    editor->startEditingGraphicWithEvent(g.get(), nullptr);
    ZQCanvasEditorTextView* view = editor->textEditor();
    // A visible caret would count as a difference from the graphic's own drawing.
    view->setCursorWidth(0);
    view->moveCursor(QTextCursor::End); // no selection highlight
    const QImage edited = grabEditor(*editor);

    int inked = 0, differing = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            const QRgb a = own.pixel(x, y), b = edited.pixel(x, y);
            // Pixels darker than middle grey count as ink; the softer edges of the letters do not.
            if (qGray(a) < 128)
                ++inked;
            // Slight shifts in the smoothing of the edges are allowed, and only a clear jump in
            // grey counts.
            if (std::abs(qGray(a) - qGray(b)) > 96)
                ++differing;
        }
    // Blank pictures would agree without proving anything; the minimum also keeps the limit below
    // from falling to zero.
    EXPECT_GT(inked, 100) << "the text is drawn";
    // The limit grows with the amount of text: with 400 inked pixels, fewer than 20 may differ.
    EXPECT_LT(differing, inked / 20) << "inked " << inked;
}

// ---- Commands -------------------------------------------------------------------------------

class Sender : public ZQCommandSender {
public:
    Sender(bool menuItem, State state) : menuItem_(menuItem), state_(state) {}
    bool isMenuItem() const override { return menuItem_; }
    State state() const override { return state_; }
    // The command writes its result back through this, and the test then reads it from the same
    // sender.
    void setState(State s) override { state_ = s; }
    // Both queries give the same state, so it does not matter which of them a command asks.
    State selectedCellState() const override { return state_; }

private:
    bool menuItem_;
    State state_;
};

bool underlined(const ZQGraphic& g)
{
    // Looks only at the first run of the first paragraph, which is enough for the one-letter texts
    // used here. It needs a graphic that has a text storage.
    return g.textStorage()->begin().begin().fragment().charFormat().fontUnderline();
}

TEST_F(EditingFixture, UnderlineFollowsTheSendersStateOnEverySelectedGraphic)
{
    using State = ZQCommandSender::State;
    // A menu item still shows the state from before the click, so it is flipped: On and Mixed
    // become Off, Off becomes On. Another sender already has its new state, which is kept, and
    // everything but Off underlines.
    struct Case {
        bool menuItem;
        State state;
        State after;
        bool underline;
    } cases[] = {
        {true, State::On, State::Off, false},
        {true, State::Mixed, State::Off, false},
        {true, State::Off, State::On, true},
        {false, State::On, State::On, true},
        {false, State::Mixed, State::Mixed, true},
        {false, State::Off, State::Off, false},
    };
    auto a = addText(makeRect(10, 10, 100, 40), "A");
    auto b = addText(makeRect(10, 100, 100, 40), "B");
    editor->setSelectedGraphics({a, b});
    int posted = 0;
    auto& center = platform::Services::get<platform::NotificationCenter>();
    auto token = center.addObserver(ZQCanvasEditor::UpdatePropertyPanelTextTabNotification, nullptr,
                                    [&](const platform::Notification&) { ++posted; });
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "menu item " << c.menuItem << ", state " << int(c.state));
        // Both texts start with the opposite of the expected result, so a command that did nothing
        // would fail in every case.
        a->toggleTextStorageUnderline(!c.underline);
        b->toggleTextStorageUnderline(!c.underline);
        // Reset after the preparation, so that only notifications from the command are counted.
        posted = 0;
        Sender sender(c.menuItem, c.state);
        editor->underline(sender);
        EXPECT_EQ(sender.state(), c.after);
        EXPECT_EQ(underlined(*a), c.underline);
        EXPECT_EQ(underlined(*b), c.underline);
        // One notification covers the whole selection, not one for each of the two graphics.
        EXPECT_EQ(posted, 1);
    }
}

// Notes the order in which its colours are set. The log is null until a test supplies one, so
// colours set while the graphic is being created are passed over.
class ColourLog : public ZQGraphic {
public:
    std::vector<std::string>* log = nullptr;
    std::string name;
    void setStrokeColor(const std::optional<platform::Color>& color) override
    {
        if (log)
            log->push_back(name + " stroke");
        // The call is passed on, so the colour really changes and can be checked as well as the
        // order.
        ZQGraphic::setStrokeColor(color);
    }
    void setFillColor(const std::optional<platform::Color>& color) override
    {
        if (log)
            log->push_back(name + " fill");
        ZQGraphic::setFillColor(color);
    }
};

TEST_F(EditingFixture, ChangeColorSetsEveryStrokeColourThenEveryFillColour)
{
    std::vector<std::string> log;
    auto a = t.add<ColourLog>(makeRect(10, 10, 20, 20));
    auto b = t.add<ColourLog>(makeRect(40, 10, 20, 20));
    // A shared log is what shows the order across the two graphics.
    a->log = b->log = &log;
    a->name = "a";
    b->name = "b";
    editor->setSelectedGraphics({a, b});
    editor->changeColor(platform::Color::orange());
    // All strokes come before the first fill; finishing one graphic before the next would give a
    // stroke, a fill, b stroke, b fill.
    EXPECT_EQ(log, (std::vector<std::string>{"a stroke", "b stroke", "a fill", "b fill"}));
    EXPECT_EQ(b->strokeColor(), platform::Color::orange());
    EXPECT_EQ(b->fillColor(), platform::Color::orange());
}

} // namespace
