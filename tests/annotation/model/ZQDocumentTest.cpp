// The document of pages: insertion and removal with undo, notifications, managers, coding.
#include "ModelTestSupport.h"

#include "annotation/model/ZQDocument.h"

#include <gtest/gtest.h>

using platform::Size;
using quillray::ZQCanvas;
using quillray::ZQDocument;
using namespace coretest;

namespace {

// The members are initialised before the constructor body runs, so manager and document both exist
// when they are joined. page() builds a new page that belongs to no document yet.
struct DocumentFixture {
    std::shared_ptr<platform::UndoManager> undo = std::make_shared<platform::UndoManager>();
    std::shared_ptr<ZQDocument> doc = ZQDocument::create();
    DocumentFixture() { doc->setUndoManager(undo); }
    static std::shared_ptr<ZQCanvas> page() { return ZQCanvas::create(Size{100, 100}); }
};

} // namespace

TEST(ZQDocument, AddUndoAndRedo)
{
    DocumentFixture f;
    auto page = f.page();
    f.doc->addCanvas(page);
    ASSERT_EQ(f.doc->canvases().size(), 1u);
    EXPECT_EQ(f.doc->canvases()[0], page);
    EXPECT_EQ(page->undoManager(), f.undo.get());
    // Ends the event, so that the insertion is a finished step before its name is read and undo()
    // is called.
    f.undo->runLoopWillBlock();
    EXPECT_EQ(f.undo->undoActionName(), "Insert Page");

    // The log starts after the insertion and so hears just what undo posts: the "will"
    // notification at index 0, the "did" at index 1.
    NotificationLog log;
    f.undo->undo();
    EXPECT_TRUE(f.doc->canvases().empty());
    EXPECT_FALSE(page->undoManager());
    ASSERT_EQ(log.seen.size(), 2u);
    EXPECT_EQ(log.seen[0].name, ZQDocument::CanvasWillRemoveFromDocumentNotification);
    EXPECT_EQ(log.seen[1].name, ZQDocument::CanvasDidRemoveFromDocumentNotification);
    EXPECT_EQ(*log.seen[1].get<ZQCanvas*>(ZQDocument::CanvasKey), page.get());
    EXPECT_EQ(log.seen[0].sender, f.doc.get());
    f.undo->redo();
    ASSERT_EQ(f.doc->canvases().size(), 1u);
    // The pointers are compared: redo puts the same page object back, not an equal copy, and gives
    // it the manager again.
    EXPECT_EQ(f.doc->canvases()[0], page);
    EXPECT_EQ(page->undoManager(), f.undo.get());
}

TEST(ZQDocument, RemovedPageStaysAliveUntilTheLastNotification)
{
    auto doc = ZQDocument::create(); // no manager: nothing else keeps the page
    std::weak_ptr<ZQCanvas> weak;
    {
        // The inner scope ends the test's own ownership. The weak pointer watches the page from
        // then on without holding it.
        auto page = ZQCanvas::create(Size{10, 10});
        weak = page;
        doc->addCanvas(page);
    }
    // Starts false, so the test also fails if the notification never arrives.
    bool aliveAtEnd = false;
    auto token = platform::Services::get<platform::NotificationCenter>().addObserver(
        ZQDocument::CanvasDidRemoveFromDocumentNotification, doc.get(),
        [&](const platform::Notification&) { aliveAtEnd = !weak.expired(); });
    doc->removeCanvas(weak.lock().get());
    EXPECT_TRUE(aliveAtEnd);
    EXPECT_TRUE(weak.expired());
    doc->removeCanvas(nullptr); // not in the document: nothing
}

TEST(ZQDocument, BatchInsertionOrderWithOneAnnouncement)
{
    DocumentFixture f;
    auto first = f.page(), second = f.page();
    f.doc->addCanvas(first);
    f.doc->addCanvas(second);
    int announcements = 0;
    // Each change is announced in two phases and the comparison adds 1 for WillChange and 0
    // otherwise. The observer comes after the first two insertions, so these are not counted, and
    // the batch of three must give 1, not 3.
    auto token = f.doc->keyValueAnnouncer().addObserver("canvases", [&](std::string_view, auto phase) {
        announcements += phase == quillray::KeyValueAnnouncer::Phase::WillChange;
    });
    auto n1 = f.page(), n2 = f.page(), n3 = f.page();
    f.doc->insertCanvasesAtIndex({n1, n2, n3}, 1);
    EXPECT_EQ(f.doc->canvases(), (std::vector<std::shared_ptr<ZQCanvas>>{first, n1, n2, n3, second}));
    EXPECT_EQ(announcements, 1);
    f.doc->insertCanvasAtIndex(f.page(), 100); // clamped: appended
    EXPECT_EQ(f.doc->canvases().size(), 6u);
}

TEST(ZQDocument, SetUndoManagerReachesEveryPage)
{
    DocumentFixture f;
    f.doc->addCanvas(f.page());
    f.doc->addCanvas(f.page());
    auto other = std::make_shared<platform::UndoManager>();
    f.doc->setUndoManager(other);
    for (const auto& page : f.doc->canvases())
        EXPECT_EQ(page->undoManager(), other.get());
    // The event is ended first, so that steps of the two insertions would show in canUndo() if the
    // old manager still had them.
    f.undo->runLoopWillBlock();
    EXPECT_FALSE(f.undo->canUndo()) << "the old manager lost the document's actions";
}

TEST(ZQDocument, PagesReadFromAnArchiveHaveNoManager)
{
    DocumentFixture f;
    f.doc->addCanvas(f.page());
    auto archive = MemoryEncoder::archive(*f.doc);
    EXPECT_EQ(archive->keyOrder, (std::vector<std::string>{"zqi_canvas-list"}));
    // A reference, not a copy: the string has to land in the archive that is decoded below. The
    // reader must pass over this member and still deliver the one real page.
    auto& list = std::get<std::vector<MemoryArchive::Member>>(archive->values["zqi_canvas-list"]);
    list.push_back(std::string("not a page"));
    auto read = MemoryDecoder::unarchiveAs<ZQDocument>(*archive);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->canvases().size(), 1u);
    EXPECT_FALSE(read->canvases()[0]->undoManager());
    EXPECT_FALSE(read->undoManager());
}
