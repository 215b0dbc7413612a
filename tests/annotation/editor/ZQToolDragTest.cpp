// The drag guard every tool holds: what it pauses comes back however the drag ends.
#include "annotation/editor/ZQToolDrag.h"

#include "tests/annotation/editor/PageFixture.h"
#include "tests/annotation/editor/ToolTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using quillray::ZQToolDrag;

struct ToolDragTest : ::testing::Test {
    ToolDragTest()
    {
        page.page->setPurgeThumbnailOnInvalidate(true);
        page.page->enableUpdate();
    }
    editortest::TestPage page;
    tooltest::RecordingApplication app;
};

TEST_F(ToolDragTest, AnExceptionInTheDragPutsEverythingBackInOrder)
{
    std::vector<std::string> order;
    int groups = -1;
    try {
        ZQToolDrag drag(page.page.get(), page.undo.get(),
                        {.thumbnailPurging = true, .undoRegistration = true, .pageUpdates = true, .undoGroup = true});
        drag.atEnd([&] { order.push_back(app.gates.back() ? "restore after open gate" : "restore, gate closed"); });
        EXPECT_FALSE(page.page->purgeThumbnailOnInvalidate());
        EXPECT_FALSE(page.undo->isUndoRegistrationEnabled());
        EXPECT_FALSE(page.page->isUpdateEnabled());
        groups = page.undo->groupingLevel();   // the explicit group inside the event's own
        EXPECT_GE(groups, 1);
        drag.closeGate();
        throw std::runtime_error("the source went away");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(app.gates, (std::vector<bool>{false, true}));
    EXPECT_EQ(order, (std::vector<std::string>{"restore after open gate"}));
    EXPECT_TRUE(page.page->purgeThumbnailOnInvalidate());
    EXPECT_TRUE(page.undo->isUndoRegistrationEnabled());
    EXPECT_TRUE(page.page->isUpdateEnabled());
    EXPECT_EQ(page.undo->groupingLevel(), groups - 1);
}

TEST_F(ToolDragTest, TheAdditionIsOneNamedStepWhileRegistrationIsPausedAndEarlyEndsAreNotRepeated)
{
    {
        ZQToolDrag drag(page.page.get(), page.undo.get(), {.thumbnailPurging = true, .undoRegistration = true});
        page.page->contentGraphic()->addSubgraphic(quillray::ZQGraphic::create<quillray::ZQGraphic>({0, 0, 5, 5}));
        drag.add(quillray::ZQGraphic::create<quillray::ZQGraphic>({10, 10, 20, 20}), "Create Object");
        EXPECT_FALSE(page.undo->isUndoRegistrationEnabled());
        drag.openGate();
        drag.finish();
        EXPECT_TRUE(page.page->purgeThumbnailOnInvalidate());
        // Purging changed by the tool after the early end stays as the tool left it.
        page.page->setPurgeThumbnailOnInvalidate(false);
    }
    EXPECT_FALSE(page.page->purgeThumbnailOnInvalidate());
    EXPECT_TRUE(page.undo->isUndoRegistrationEnabled());
    EXPECT_EQ(app.gates, (std::vector<bool>{true}));   // opened once, not again at the end
    page.endEvent();
    ASSERT_TRUE(page.undo->canUndo());
    EXPECT_EQ(page.undo->undoActionName(), "Create Object");
    page.undo->undo();
    EXPECT_EQ(page.page->contentGraphic()->subgraphics().size(), 1u);   // only the drag's addition was undone
}

} // namespace
