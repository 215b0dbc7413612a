/*
 * Calls a canvas editor's selection, stacking, deletion and select-all methods directly and
 * compares what comes out with expected lists of plain graphic pointers. The tests share a fixture
 * whose page starts with three graphics, A, B and C, added in that order, so both the page order
 * and the selection order are known beforehand. One helper reads the editor's selection and the
 * other the page's top-level graphics; the two orders are independent, and the tests tell them
 * apart. A delegate takes part only after a test has listed the operations it answers and handed
 * it to the editor.
 */
#include "tests/annotation/editor/EditorTestSupport.h"

#include "annotation/model/ZQGroupGraphic.h"

#include <gtest/gtest.h>

using namespace quillray;
using editortest::TestDelegate;
using platform::makeRect;

namespace {

// The page is declared first because the initialisers of the editor and of the three graphics use
// it.
struct SelectionFixture : ::testing::Test {
    editortest::TestPage p;
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(p);
    TestDelegate delegate;
    std::shared_ptr<ZQGraphic> A = p.add(makeRect(10, 10, 20, 20));
    std::shared_ptr<ZQGraphic> B = p.add(makeRect(50, 10, 20, 20));
    std::shared_ptr<ZQGraphic> C = p.add(makeRect(90, 10, 20, 20));

    std::vector<ZQGraphic*> selection() const
    {
        std::vector<ZQGraphic*> out;
        for (const auto& g : editor->selectedGraphics())
            out.push_back(g.get());
        return out;
    }
    // Index 0 is the back of the page: sending graphics to the back puts them first in this list.
    std::vector<ZQGraphic*> children() const
    {
        std::vector<ZQGraphic*> out;
        for (const auto& g : p.page->contentGraphic()->subgraphics())
            out.push_back(g.get());
        return out;
    }
};

using Graphics = std::vector<ZQGraphic*>;

} // namespace

TEST_F(SelectionFixture, SelectionKeepsSelectionOrderAndAnnouncesEachChange)
{
    delegate.answered = {TestDelegate::Op::SelectionWillChange, TestDelegate::Op::SelectionDidChange};
    editor->setDelegate(&delegate);
    std::vector<std::string> keys;
    auto t2 = editor->keyValueAnnouncer().addObserver(
        ZQCanvasEditor::SelectedGraphicKey, [&](std::string_view key, KeyValueAnnouncer::Phase phase) {
            // Recording one phase only gives one entry per key for a change, so the entries can be
            // compared by index.
            if (phase == KeyValueAnnouncer::Phase::DidChange)
                keys.emplace_back(key);
        });
    auto t3 = editor->keyValueAnnouncer().addObserver(
        ZQCanvasEditor::SelectedGraphicsKey, [&](std::string_view key, KeyValueAnnouncer::Phase phase) {
            if (phase == KeyValueAnnouncer::Phase::DidChange)
                keys.emplace_back(key);
        });
    editor->selectGraphicByExtendingSelection(A.get(), false);
    editor->selectGraphicByExtendingSelection(B.get(), true);
    editor->selectGraphicByExtendingSelection(A.get(), true); // already selected: nothing
    EXPECT_EQ(selection(), (Graphics{A.get(), B.get()}));
    // The single selected graphic is the one selected first, not the one added last.
    EXPECT_EQ(editor->selectedGraphic(), A.get());
    // Three calls but two notifications, since selecting A again changes nothing.
    EXPECT_EQ(delegate.willChange, 2);
    EXPECT_EQ(delegate.didChange, 2);
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[0], "selectedGraphic");
    EXPECT_EQ(keys[1], "selectedGraphics");

    editor->unselectAllGraphics();
    const int posted = delegate.didChange;
    editor->unselectAllGraphics(); // empty: posts nothing
    EXPECT_EQ(delegate.didChange, posted);
}

TEST_F(SelectionFixture, ReplacingSelectionWithoutExtendAndRefusals)
{
    delegate.answered = {TestDelegate::Op::ShouldSelectGraphic};
    delegate.shouldSelect = [&](ZQGraphic* g) { return g != C.get(); };
    editor->setDelegate(&delegate);
    editor->selectGraphicByExtendingSelection(A.get(), false);
    // Without extending, B takes the place of A instead of joining it.
    editor->selectGraphicByExtendingSelection(B.get(), false);
    EXPECT_EQ(selection(), (Graphics{B.get()}));
    editor->selectGraphicByExtendingSelection(C.get(), true); // refused
    EXPECT_EQ(selection(), (Graphics{B.get()}));
    editor->setSelectedGraphics({C, A}); // the delegate is not asked
    EXPECT_EQ(selection(), (Graphics{C.get(), A.get()}));
    // A graphic of another page is not selected.
    editortest::TestPage other;
    auto stranger = other.add(makeRect(0, 0, 5, 5));
    editor->selectGraphicByExtendingSelection(stranger.get(), true);
    EXPECT_FALSE(editor->isGraphicSelected(stranger.get()));
}

TEST_F(SelectionFixture, OrderedSelectionFollowsPageOrder)
{
    auto group = p.add<ZQGroupGraphic>(makeRect(200, 200, 50, 50));
    auto inner = ZQGraphic::create(makeRect(0, 0, 10, 10));
    group->addSubgraphic(inner);
    // The order is scrambled on purpose. The group was added after C, so its child comes last in
    // page order although it is selected first.
    editor->setSelectedGraphics({inner, C, A, B});
    std::vector<ZQGraphic*> ordered;
    for (const auto& g : editor->orderedSelectedGraphics())
        ordered.push_back(g.get());
    EXPECT_EQ(ordered, (Graphics{A.get(), B.get(), C.get(), inner.get()}));
}

TEST_F(SelectionFixture, StackingCommandsKeepRelativeOrder)
{
    // From A, B, C the pair goes behind A as B, C, A, and then in front of it as A, B, C; B stays
    // before C both times.
    editor->sendGraphicsToBack({B, C});
    EXPECT_EQ(children(), (Graphics{B.get(), C.get(), A.get()}));
    editor->bringGraphicsToFront({B, C});
    EXPECT_EQ(children(), (Graphics{A.get(), B.get(), C.get()}));
    editor->setSelectedGraphics({A});
    // Forward is a single step: A passes B but not C.
    editor->bringSelectedGraphicsForward();
    EXPECT_EQ(children(), (Graphics{B.get(), A.get(), C.get()}));
    editor->sendSelectedGraphicsToBack();
    EXPECT_EQ(children(), (Graphics{A.get(), B.get(), C.get()}));
}

TEST_F(SelectionFixture, DeleteAllKeepsExactlyTheRefusedGraphicsSelected)
{
    delegate.answered = {TestDelegate::Op::ShouldDeleteGraphic};
    delegate.shouldDelete = [&](ZQGraphic* g) { return g != B.get(); };
    editor->setDelegate(&delegate);
    // Nothing is selected beforehand, so B's place in the selection comes from the refusal.
    editor->deleteAll();
    EXPECT_EQ(children(), (Graphics{B.get()}));
    EXPECT_EQ(selection(), (Graphics{B.get()}));
    EXPECT_TRUE(p.page->isUpdateEnabled());
}

TEST_F(SelectionFixture, DeleteKeyNeedsSelection)
{
    EXPECT_FALSE(editor->keyDown(127));
    editor->setSelectedGraphics({A});
    // Even with a selection, a key that is no command is reported as not handled.
    EXPECT_FALSE(editor->keyDown('a'));
    EXPECT_TRUE(editor->keyDown(127));
    EXPECT_EQ(children(), (Graphics{B.get(), C.get()}));
    // The page reports the removal: the graphic leaves the selection.
    EXPECT_TRUE(selection().empty());
}

TEST_F(SelectionFixture, SelectAllTakesVisibleTopLevelGraphicsOnly)
{
    B->setHidden(true);
    auto group = p.add<ZQGroupGraphic>(makeRect(200, 200, 50, 50));
    group->addSubgraphic(ZQGraphic::create(makeRect(0, 0, 10, 10)));
    editor->selectAllGraphics();
    // The group is selected itself, in place of the child inside it.
    EXPECT_EQ(selection(), (Graphics{A.get(), C.get(), group.get()}));
}

TEST_F(SelectionFixture, ChangingThePageEmptiesSelection)
{
    editor->setSelectedGraphics({A, B});
    editortest::TestPage other;
    editor->setCanvas(other.page);
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(editor->currentPointForPaste(), (platform::Point{5, 5}));
}
