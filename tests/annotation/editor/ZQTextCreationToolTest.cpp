// The text creation tool, driven through the editor with a scripted source: clicks and drags,
// the default size of small boxes, in-place editing of what it creates, its one undo step,
// and the presses that create nothing.
#include "annotation/editor/ZQTextCreationTool.h"

#include "annotation/editor/ZQCanvasEditorTextView.h"
#include "annotation/model/ZQTextGraphic.h"

#include "tests/annotation/editor/ToolTestSupport.h"

#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace quillray;
using platform::makeRect;
using platform::Point;
using platform::Rect;
using platform::Size;

namespace {

class TextDelegate : public ZQTextCreationToolDelegate {
public:
    std::shared_ptr<ZQGraphic> prototype;
    platform::UndoManager* undo = nullptr;
    std::vector<ZQGraphic*> created;

    bool answers(Operation op) const override { return op != Operation::UndoManagerForCreationTool || undo; }
    std::shared_ptr<ZQGraphic> creationToolTextGraphicPrototypeForEventInEditor(ZQCanvasEditorTool&, const ZQEvent&,
                                                                                ZQCanvasEditor&) override
    {
        return prototype;
    }
    platform::UndoManager* undoManagerForCreationTool(ZQCanvasEditorTool&) override { return undo; }
    void textToolDidCreateGraphicInEditor(ZQCanvasEditorTool&, ZQGraphic& g, ZQCanvasEditor&) override
    {
        created.push_back(&g);
    }
};

struct TextToolSetup {
    editortest::TestPage t{{400, 300}};
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(t);
    tooltest::RecordingApplication app;
    TextDelegate delegate;
    std::shared_ptr<ZQTextCreationTool> tool = std::make_shared<ZQTextCreationTool>();
    std::shared_ptr<ZQScriptedEventSource> source = std::make_shared<ZQScriptedEventSource>();

    TextToolSetup()
    {
        auto prototype = std::make_shared<ZQTextGraphic>();
        auto text = std::make_shared<QTextDocument>();
        QTextCharFormat format;
        format.setFontFamilies({QStringLiteral("DejaVu Sans")});
        format.setFontPointSize(12);
        QTextCursor(text.get()).insertText(QStringLiteral("Type here"), format);
        prototype->initWithFrameTextStorage(makeRect(200, 200, 40, 40), text);
        delegate.prototype = prototype;
        delegate.undo = t.undo.get();
        tool->setDelegate(&delegate);
        t.page->setPurgeThumbnailOnInvalidate(true);
    }
    std::vector<std::shared_ptr<ZQGraphic>> texts() const { return t.page->contentGraphic()->subgraphics(); }
    void press(const ZQEvent& down) { tooltest::runGesture(*editor, tool, source, down); }
};

struct TextToolFixture : ::testing::Test, TextToolSetup {};

TEST_F(TextToolFixture, ClicksAndDragsCreateAnEditedTextGraphic)
{
    const Size natural = std::static_pointer_cast<ZQTextGraphic>(delegate.prototype)->naturalSize();
    struct Case {
        const char* name;
        std::vector<Point> drags;
        Rect frame;
        bool trackingWidth;
    } cases[] = {
        {"click", {}, makeRect(10, 10, natural.width, natural.height), true},
        {"drag", {{50, 30}, {110, 60}}, makeRect(10, 10, 100, 50), false},
        {"narrow drag", {{20, 100}}, makeRect(10, 10, 256, 90), false},
        {"tiny drag", {{12, 12}}, makeRect(10, 10, 256, 100), false},
        {"drag back to the press point", {{10, 10}}, makeRect(10, 10, natural.width, natural.height), true},
        {"drag up and left", {{5, 5}, {2, 3}}, makeRect(2, 3, 256, 100), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor = editortest::makeEditor(t);
        for (const Point q : c.drags)
            source->drag(q.x, q.y);
        const Point last = c.drags.empty() ? Point{10, 10} : c.drags.back();
        source->up(last.x, last.y);
        delegate.created.clear();
        press(editortest::press(10, 10));

        ASSERT_EQ(texts().size(), 1u);
        ZQGraphic* g = texts().front().get();
        EXPECT_EQ(g->frame(), c.frame);
        EXPECT_EQ(editor->selectedGraphics().size(), 1u);
        EXPECT_TRUE(editor->isGraphicSelected(g));
        ASSERT_EQ(editor->editingGraphic(), g);
        EXPECT_EQ(editor->textEditor()->isHorizontallyResizable(), c.trackingWidth);
        EXPECT_EQ(editor->textEditor()->frame(), platform::insetBy(c.frame, 10, 10)) << "the view follows the box";
        EXPECT_EQ(delegate.created, std::vector<ZQGraphic*>{g});
        EXPECT_TRUE(t.page->purgeThumbnailOnInvalidate());

        editor->endEditing();
        t.endEvent();
        EXPECT_EQ(t.undo->undoActionName(), "Create Text");
        t.undo->undo();
        EXPECT_TRUE(texts().empty()) << "one step";
        EXPECT_FALSE(t.undo->canUndo());
        t.settle();
    }
    EXPECT_TRUE(app.gates.empty()) << "the text tool leaves the region gate alone";
}

TEST_F(TextToolFixture, PressesThatCreateNothing)
{
    struct Case {
        const char* name;
        std::function<ZQEvent(TextToolSetup&)> arrange;
    } cases[] = {
        {"no prototype", [](TextToolSetup& f) { f.delegate.prototype = nullptr; return editortest::press(10, 10); }},
        {"not a text prototype", [](TextToolSetup& f) {
             f.delegate.prototype = ZQGraphic::create(makeRect(0, 0, 10, 10));
             return editortest::press(10, 10);
         }},
        {"off the page", [](TextToolSetup&) { return editortest::press(390, 310); }},
        {"the press that ended an edit", [](TextToolSetup& f) {
             const ZQEvent down = editortest::press(10, 10);
             f.editor->textDidEndEditing(down);
             return down;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextToolSetup f;
        const ZQEvent down = c.arrange(f);
        f.source->drag(60, 60);
        f.source->up(60, 60);
        f.press(down);
        EXPECT_TRUE(f.texts().empty());
        EXPECT_FALSE(f.t.undo->canUndo());
    }
}

TEST_F(TextToolFixture, APrototypeWithoutTextEditsAnEmptyTextAndLeavesNothingWhenNothingIsTyped)
{
    auto bare = std::make_shared<ZQTextGraphic>();
    bare->initWithFrame(makeRect(200, 200, 40, 40));
    ASSERT_EQ(bare->textStorage(), nullptr);
    delegate.prototype = bare;
    struct Case {
        const char* name;
        std::vector<Point> drags;
        bool typed;
    } cases[] = {
        {"click, typed", {}, true},
        {"click, nothing typed", {}, false},
        {"drag, typed", {{110, 60}}, true},
        {"drag, nothing typed", {{110, 60}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        editor = editortest::makeEditor(t);
        for (const Point q : c.drags)
            source->drag(q.x, q.y);
        source->up(c.drags.empty() ? 10 : c.drags.back().x, c.drags.empty() ? 10 : c.drags.back().y);
        press(editortest::press(10, 10));
        ASSERT_EQ(texts().size(), 1u);
        const std::shared_ptr<ZQGraphic> g = texts().front();
        ASSERT_EQ(editor->editingGraphic(), g.get()) << "a text graphic without text edits too";
        ASSERT_NE(editor->textEditor(), nullptr);
        EXPECT_TRUE(editor->textEditor()->document()->isEmpty());
        if (c.typed) {
            editor->textEditor()->insertPlainText(QStringLiteral("Hi"));
            t.endEvent();
        }

        // The tool's next press ends the edit.
        source->up(300, 250);
        press(editortest::press(300, 250));
        t.settle();
        EXPECT_EQ(editor->editingGraphic(), nullptr);
        if (c.typed) {
            ASSERT_EQ(texts().size(), 1u);
            ASSERT_NE(g->textStorage(), nullptr);
            EXPECT_EQ(g->textStorage()->toPlainText(), "Hi");
        } else {
            EXPECT_TRUE(texts().empty()) << "the empty graphic goes";
            EXPECT_TRUE(editor->selectedGraphics().empty());
        }
        g->removeFromSupergraphic();
        t.endEvent();
        t.settle();
    }
}

TEST_F(TextToolFixture, APressWhileAGraphicIsEditedOnlyEndsTheEdit)
{
    source->up(10, 10);
    press(editortest::press(10, 10));
    ZQGraphic* first = editor->editingGraphic();
    ASSERT_NE(first, nullptr);
    source->drag(150, 150);
    source->up(200, 200);
    press(editortest::press(100, 100));
    EXPECT_EQ(editor->editingGraphic(), nullptr);
    EXPECT_EQ(texts().size(), 1u);
}

} // namespace
