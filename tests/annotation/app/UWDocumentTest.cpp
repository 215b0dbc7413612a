// The document as an editor delegate: seven box handles without the delete button, the tool
// of its own delegate only when that answers.
#include "annotation/app/UWDocument.h"

#include "annotation/editor/ZQBoxGraphicHandle.h"
#include "annotation/editor/ZQCanvasEditorTool.h"

#include "tests/annotation/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace quillray;

namespace {

// A tool with empty mouse operations: the tests only compare its pointer and send no event through
// it.
class NullTool final : public ZQCanvasEditorTool {
public:
    void canvasEditorMouseDown(ZQCanvasEditor&, const ZQEvent&) override {}
    void canvasEditorMouseDragged(ZQCanvasEditor&, const ZQEvent&) override {}
    void canvasEditorMouseUp(ZQCanvasEditor&, const ZQEvent&) override {}
};

// Holds a tool whatever answers_ says, so a document that took currentTool() without first asking
// answersCurrentTool() would return a tool in the silent case and fail the test.
class ToolDelegate final : public UWDocumentDelegate {
public:
    explicit ToolDelegate(bool answers) : answers_(answers) {}
    bool answersCurrentTool() const override { return answers_; }
    std::shared_ptr<ZQCanvasEditorTool> currentTool() override { return tool; }
    std::shared_ptr<ZQCanvasEditorTool> tool = std::make_shared<NullTool>();

private:
    bool answers_;
};

} // namespace

TEST(UWDocument, SevenBoxHandlesAndNoDeleteButton)
{
    editortest::TestPage page;
    auto editor = editortest::makeEditor(page);
    UWDocument document;
    EXPECT_TRUE(document.answers(ZQCanvasEditorDelegate::Operation::GraphicHandlesForGraphic));
    EXPECT_FALSE(document.answers(ZQCanvasEditorDelegate::Operation::ShouldDeleteGraphic));
    // The graphic is null, so the list has to come without looking at one.
    const auto handles = document.graphicHandlesInCanvasEditorForGraphic(*editor, nullptr);
    const std::vector<std::shared_ptr<ZQGraphicHandle>> expected{
        ZQTopLeftGraphicHandle::sharedTopLeftGraphicHandle(),
        ZQCenterLeftGraphicHandle::sharedCenterLeftGraphicHandle(),
        ZQBottomLeftGraphicHandle::sharedBottomLeftGraphicHandle(),
        ZQCenterTopGraphicHandle::sharedCenterTopGraphicHandle(),
        ZQCenterBottomGraphicHandle::sharedCenterBottomGraphicHandle(),
        ZQCenterRightGraphicHandle::sharedCenterRightGraphicHandle(),
        ZQBottomRightGraphicHandle::sharedBottomRightGraphicHandle(),
    };
    // Compares pointers in order: the document must hand out the shared instances themselves, and
    // a separate handle of the same class or another order fails. Of the eight places around a
    // box, top right is the one left out.
    EXPECT_EQ(handles, expected);
}

TEST(UWDocument, ToolComesFromADelegateThatAnswersCurrentTool)
{
    editortest::TestPage page;
    auto editor = editortest::makeEditor(page);
    UWDocument document;
    const ZQEvent event = editortest::press(5, 5);
    // Without a delegate the answer is a null tool.
    EXPECT_EQ(document.canvasEditorGraphicToolForEvent(*editor, event), nullptr);

    auto answering = std::make_shared<ToolDelegate>(true);
    document.setDelegate(answering);
    EXPECT_EQ(document.canvasEditorGraphicToolForEvent(*editor, event), answering->tool);

    // Watches the delegate without owning it. The block below drops the test's own reference, so
    // the delegate lives on only if the document owns it, and it expires once setDelegate(nullptr)
    // lets it go.
    std::weak_ptr<ToolDelegate> silentAlive;
    {
        auto silent = std::make_shared<ToolDelegate>(false);
        silentAlive = silent;
        document.setDelegate(silent);
    }
    EXPECT_FALSE(silentAlive.expired()); // the document keeps its delegate
    EXPECT_EQ(document.canvasEditorGraphicToolForEvent(*editor, event), nullptr);
    document.setDelegate(nullptr);
    EXPECT_TRUE(silentAlive.expired());
}
