// The editor as a drop destination: the operation it offers, and drops of graphics, files and
// other content delivered as Qt's drag events.
#include "tests/annotation/editor/EditorTestSupport.h"
#include "tests/annotation/editor/ImportTestSupport.h"

#include "annotation/editor/ZQDraggingInfo.h"
#include "annotation/editor/ZQGraphicPboard.h"
#include "annotation/editor/ZQSelectionTool.h"
#include "annotation/model/ZQImageGraphic.h"

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Services.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/TestingBackends.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <set>

using namespace quillray;
using importtest::ImportFiles;
using platform::makeRect;
using platform::Point;
using platform::Rect;

namespace {

// The mask of a source that allows both operations, which leaves the choice between them to the
// editor.
constexpr unsigned copyAndMove = ZQDragOperationCopy | ZQDragOperationMove;

// Builds pasteboard bytes from graphics that belong to no page and are gone once the data is made.
// The order of the frames becomes the order of the dropped graphics.
QByteArray graphicsData(const std::vector<Rect>& frames)
{
    std::vector<std::shared_ptr<ZQGraphic>> graphics;
    for (const Rect& r : frames)
        graphics.push_back(ZQGraphic::create<ZQGraphic>(r));
    return graphicPboardData(graphics);
}

// Items that all fail by themselves: no XML, no graphic at the root.
QByteArray brokenGraphicsData()
{
    platform::PropertyList::Array items;
    // The surrounding property list is well formed. The first item does not parse as XML; the
    // second parses, but its root element is not a graphic.
    for (const QByteArray& bytes : {QByteArray("not xml <"), QByteArray("<?xml version=\"1.0\"?><a/>")})
        items.emplace_back(platform::PropertyList::Data(bytes.begin(), bytes.end()));
    return QByteArray::fromStdString(platform::serializePropertyList(platform::PropertyList(items)).text);
}

// Counts the reads of the graphics format.
class CountingMimeData : public QMimeData {
public:
    mutable int graphicReads = 0;

protected:
    // QMimeData's typed getters and data() all come through this virtual method, so reads are
    // counted however they are made. Asking which formats exist does not come here and is not
    // counted. The counter is mutable because the method is const.
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        if (format == QLatin1String(ZQGraphicPboardType))
            ++graphicReads;
        return QMimeData::retrieveData(format, type);
    }
};

// Records how far a drag got. All defaults means it was turned away on entering; entered without
// accepted means the drop itself was refused.
struct DropAnswer {
    bool entered = false;
    bool accepted = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Enter, one move and the drop at one point of the editor, as Qt delivers them.
DropAnswer dropOn(ZQCanvasEditor& editor, const QMimeData& mime, QPointF at,
                  Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction, Qt::KeyboardModifiers modifiers = {},
                  const std::function<void()>& beforeDrop = {})
{
    // sendEvent delivers at once and returns after the handler has run, so the events can live on
    // the stack and their answers be read straight afterwards.
    QDragEnterEvent enter(at.toPoint(), actions, &mime, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(&editor, &enter);
    // Qt sends no moves and no drop to a widget that refused the enter event, so the sequence
    // stops here too.
    if (!enter.isAccepted())
        return {};
    // The answer to the move is not looked at, so the drop is delivered even if the editor refused
    // at this position. That lets a test see the drop's own refusal.
    QDragMoveEvent move(at.toPoint(), actions, &mime, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(&editor, &move);
    // A hook between the drag-over and the drop, for noting or changing state at that moment.
    if (beforeDrop)
        beforeDrop();
    QDropEvent drop(at, actions, &mime, Qt::LeftButton, modifiers);
    QCoreApplication::sendEvent(&editor, &drop);
    // The drop action means something only for an accepted drop, so a refused one reports that
    // nothing was done.
    return {true, drop.isAccepted(), drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction};
}

// A plain struct and not a gtest fixture, so that a test can build a fresh page and editor for
// each block or table row. The page is declared before the editor that is made for it.
struct DropFixture {
    editortest::TestPage p;
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(p);
    ImportFiles files;

    // Returns a copy of the list, which keeps the graphics alive and does not change when the page
    // does later.
    std::vector<std::shared_ptr<ZQGraphic>> top() const { return p.page->contentGraphic()->subgraphics(); }
};

} // namespace

TEST(ZQCanvasEditorDrop, OfferedOperation)
{
    // One set of files serves the whole table: the rows are built before the loop runs, and the
    // files they name must still exist when each row is offered.
    ImportFiles files;
    struct Case {
        const char* name;
        std::vector<platform::Pasteboard::Item> contents;
        unsigned mask;
        bool option;
        unsigned expected;
    };
    const QByteArray graphics = graphicsData({makeRect(10, 10, 20, 20)});
    // Graphics follow the Alt key where the mask allows both, and otherwise take the one operation
    // allowed. Text prefers copy and falls back to move. File lists ignore the mask: a picture
    // offered for move only still gives copy, and so does a graphic file with nothing allowed. In
    // a list, one usable file is enough, so a sound makes up for an unloadable picture.
    const std::vector<Case> cases = {
        {"graphics with Alt copy", {{ZQGraphicPboardType, graphics}}, copyAndMove, true, ZQDragOperationCopy},
        {"graphics without Alt move", {{ZQGraphicPboardType, graphics}}, copyAndMove, false, ZQDragOperationMove},
        {"graphics with Alt, move only", {{ZQGraphicPboardType, graphics}}, ZQDragOperationMove, true,
         ZQDragOperationMove},
        {"graphics without Alt, copy only", {{ZQGraphicPboardType, graphics}}, ZQDragOperationCopy, false,
         ZQDragOperationCopy},
        {"graphics, neither allowed", {{ZQGraphicPboardType, graphics}}, ZQDragOperationNone, true,
         ZQDragOperationNone},
        {"one text file", ImportFiles::fileList({files.text("a.txt")}), copyAndMove, false, ZQDragOperationNone},
        {"a movie", ImportFiles::fileList({files.movie()}), copyAndMove, false, ZQDragOperationCopy},
        {"an unloadable picture, then a sound",
         ImportFiles::fileList({files.text("bad.png"), files.wav("b.wav")}), copyAndMove, false,
         ZQDragOperationCopy},
        {"an unloadable picture only", ImportFiles::fileList({files.text("bad.png")}), copyAndMove, false,
         ZQDragOperationNone},
        {"a graphic file, whatever the mask", ImportFiles::fileList({files.graphicFile()}), ZQDragOperationNone,
         false, ZQDragOperationCopy},
        {"a picture", ImportFiles::fileList({files.png("p")}), ZQDragOperationMove, false, ZQDragOperationCopy},
        {"text copies", ImportFiles::plain("words"), copyAndMove, false, ZQDragOperationCopy},
        {"text, move only", ImportFiles::plain("words"), ZQDragOperationMove, false, ZQDragOperationMove},
        {"text, neither allowed", ImportFiles::plain("words"), ZQDragOperationNone, false, ZQDragOperationNone},
        {"a link", {{"text/uri-list", "https://example.org/"}}, copyAndMove, false, ZQDragOperationCopy},
        {"a picture's bytes", ImportFiles::tiff(), ZQDragOperationMove, false, ZQDragOperationMove},
        {"something else", {{"application/x-other", "x"}}, copyAndMove, false, ZQDragOperationNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new editor for each row, because an editor keeps its answer about a file list while a
        // drag lasts and could carry it into the next row.
        DropFixture f;
        platform::testing::FakePasteboard board;
        board.setContents(c.contents);
        const ZQDraggingInfo info{&board, c.mask, c.option, {50, 50}, {50, 50}};
        EXPECT_EQ(f.editor->draggingEntered(info), c.expected);
        // Moving must repeat the answer given on entering, since nothing about the drag has
        // changed.
        EXPECT_EQ(f.editor->draggingUpdated(info), c.expected);
    }
}

TEST(ZQCanvasEditorDrop, TheFileListAnswerIsKeptForTheDrag)
{
    DropFixture f;
    platform::testing::FakePasteboard board;
    const QString picture = f.files.png("p");
    board.setContents(ImportFiles::fileList({picture}));
    const ZQDraggingInfo info{&board, copyAndMove, false, {50, 50}, {50, 50}};
    EXPECT_EQ(f.editor->draggingEntered(info), ZQDragOperationCopy);
    QFile::remove(picture); // not looked at again while the drag lasts
    EXPECT_EQ(f.editor->draggingUpdated(info), ZQDragOperationCopy);
    // Leaving ends the drag and discards the kept answer. The next enter looks at the file again,
    // finds it gone and offers nothing.
    f.editor->draggingExited();
    EXPECT_EQ(f.editor->draggingEntered(info), ZQDragOperationNone);
}

TEST(ZQCanvasEditorDrop, DroppedGraphics)
{
    { // Three graphics: their union's bottom-left corner on the pointer (a drag from elsewhere
      // carries no image place), only the last selected, no step name of the drop's own.
        DropFixture f;
        QMimeData mime;
        mime.setData(ZQGraphicPboardType,
                     graphicsData({makeRect(10, 10, 20, 20), makeRect(40, 0, 10, 10), makeRect(20, 40, 5, 10)}));
        // The source allows both operations and Alt is not held, so the drop counts as a move.
        const DropAnswer answer = dropOn(*f.editor, mime, QPointF(200, 150));
        EXPECT_TRUE(answer.accepted);
        EXPECT_EQ(answer.action, Qt::MoveAction);
        const auto top = f.top();
        ASSERT_EQ(top.size(), 3u);
        // The union spans x 10 to 50 and y 0 to 50, so its bottom-left corner is 10, 50. Bringing
        // that to 200, 150 shifts everything by 190, 100: the first graphic goes from 10, 10 to
        // 200, 110, and the spacing between the three is kept.
        EXPECT_EQ(top[0]->frame(), makeRect(200, 110, 20, 20));
        EXPECT_EQ(top[1]->frame(), makeRect(230, 100, 10, 10));
        EXPECT_EQ(top[2]->frame(), makeRect(210, 140, 5, 10));
        EXPECT_EQ(f.editor->selectedGraphics(), (std::vector<std::shared_ptr<ZQGraphic>>{top[2]}));
        EXPECT_EQ(f.p.undo->undoActionName(), "Insert Object");
        // With Alt it is a copy.
        EXPECT_EQ(dropOn(*f.editor, mime, QPointF(200, 150), Qt::CopyAction | Qt::MoveAction, Qt::AltModifier).action,
                  Qt::CopyAction);
    }
    { // Off the page on the grey surround, though in the view: refused, nothing read.
        DropFixture f;
        // The view is made larger than the page so that there is a surround to drop on; the
        // assertion below confirms that 20, 20 lies in it.
        f.editor->resize(600, 400);
        ASSERT_FALSE(platform::containsPoint(f.editor->canvasFrame(), Point{20, 20}));
        CountingMimeData mime;
        mime.setData(ZQGraphicPboardType, graphicsData({makeRect(10, 10, 20, 20)}));
        // The start value cannot match a real count, so the comparison below fails if the hook
        // never ran.
        int readsBeforeDrop = -1;
        const DropAnswer answer = dropOn(*f.editor, mime, QPointF(20, 20), Qt::CopyAction | Qt::MoveAction, {},
                                         [&] { readsBeforeDrop = mime.graphicReads; });
        // Entering is judged by content and not by position, so the drag is let in over the
        // surround and the refusal comes at the drop.
        EXPECT_TRUE(answer.entered);
        EXPECT_FALSE(answer.accepted);
        // Reads during the drag-over are allowed; what counts is that the drop adds none, so the
        // position has to be checked before the data is fetched.
        EXPECT_EQ(mime.graphicReads, readsBeforeDrop);
        EXPECT_TRUE(f.top().empty());
    }
    { // Only broken items: refused.
        DropFixture f;
        QMimeData mime;
        mime.setData(ZQGraphicPboardType, brokenGraphicsData());
        const DropAnswer answer = dropOn(*f.editor, mime, QPointF(200, 150));
        // The drag is let in because the graphics format is on offer. That no item can be used
        // shows up when the drop decodes them.
        EXPECT_TRUE(answer.entered);
        EXPECT_FALSE(answer.accepted);
        EXPECT_TRUE(f.top().empty());
    }
}

// The selection tool's move drag onto the editor: the originals go only when the drop added
// their copies.
TEST(ZQCanvasEditorDrop, AMoveDragKeepsTheOriginalsWhenTheDropAddsNothing)
{
    for (const bool broken : {false, true}) {
        SCOPED_TRACE(broken ? "broken items" : "good items");
        DropFixture f;
        auto a = f.p.add(makeRect(20, 30, 40, 20));
        auto b = f.p.add(makeRect(80, 40, 20, 20));
        ZQSelectionTool tool;
        const QPointF pointer(200, 150);
        int imageHeight = 0;
        // Takes the place of the system's drag loop and performs the drop on the same editor at
        // once. What it returns tells the tool whether the originals may be removed.
        tool.setDragPerformer([&](ZQCanvasEditor& editor, QMimeData* mime, const QPixmap& image, QPoint) {
            imageHeight = image.height();
            // Replaces the tool's data after it was written, so the tool believes it offered good
            // graphics while the drop finds none.
            if (broken)
                mime->setData(ZQGraphicPboardType, brokenGraphicsData());
            const DropAnswer answer = dropOn(editor, *mime, pointer);
            // A refused drop must be reported as no operation. Reporting a move here would make
            // the tool delete originals that have no copies.
            if (!answer.accepted)
                return ZQSelectionTool::DragOperation::None;
            return answer.action == Qt::MoveAction ? ZQSelectionTool::DragOperation::Move
                                                   : ZQSelectionTool::DragOperation::Copy;
        });
        // The press at 50, 40 lies inside the first graphic, which spans 20 to 60 by 30 to 50.
        tool.beginDragSelectedGraphicsInViewEvent({a, b}, *f.editor, editortest::press(50, 40));
        const auto top = f.top();
        if (broken) {
            // Compares pointers and order, so the originals themselves must still be there and not
            // equal-looking replacements.
            EXPECT_EQ(top, (std::vector<std::shared_ptr<ZQGraphic>>{a, b}));
            continue;
        }
        ASSERT_EQ(top.size(), 2u);
        // The test still holds both originals, so different pointers prove that these are new
        // graphics and that the originals have left the page.
        EXPECT_TRUE(top[0] != a && top[1] != b);
        // The drag image's top-left corner was at the pointer (no hot spot), and the union's
        // bottom-left corner goes to the image's.
        const Rect u = platform::unionRect(top[0]->frame(), top[1]->frame());
        // The originals span x 20 to 100 and y 30 to 60, which gives 80 by 30. The copies must
        // keep that size and so their relative places.
        EXPECT_EQ(u.size, (platform::Size{80, 30}));
        EXPECT_FLOAT_EQ(u.origin.x, 200);
        // The image's top is at y = 150, so its bottom is at 150 plus its height. The height is
        // taken from the drag itself because the image need not be exactly as tall as the union.
        EXPECT_FLOAT_EQ(platform::maxY(u), 150 + float(imageHeight));
    }
}

TEST(ZQCanvasEditorDrop, DroppedFilesAndOtherContent)
{
    { // A picture file: its top-left corner at the pointer.
        DropFixture f;
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(f.files.png("p"))});
        // Just a move is allowed by the source, yet the picture file is taken, as the offered
        // operation for files does not depend on the mask.
        const DropAnswer answer = dropOn(*f.editor, mime, QPointF(100, 120), Qt::MoveAction);
        EXPECT_TRUE(answer.accepted);
        ASSERT_EQ(f.top().size(), 1u);
        EXPECT_TRUE(dynamic_cast<ZQImageGraphic*>(f.top()[0].get()));
        EXPECT_EQ(f.top()[0]->frame(), (Rect{{100, 120}, ImportFiles::imageSize}));
    }
    { // A movie: offered copy, the drop adds nothing and still succeeds.
        DropFixture f;
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(f.files.movie())});
        const DropAnswer answer = dropOn(*f.editor, mime, QPointF(100, 120));
        EXPECT_TRUE(answer.accepted);
        EXPECT_EQ(answer.action, Qt::CopyAction);
        // Success and an empty page go together here: an accepted drop does not imply that a
        // graphic was added.
        EXPECT_TRUE(f.top().empty());
    }
    { // A picture's bytes from elsewhere: the image's bottom-left corner at the pointer.
        DropFixture f;
        QMimeData mime;
        mime.setData("image/tiff", ImportFiles::tiff().front().second);
        EXPECT_TRUE(dropOn(*f.editor, mime, QPointF(100, 120)).accepted);
        ASSERT_EQ(f.top().size(), 1u);
        // Unlike the picture file above, the pointer marks the bottom edge. With the pointer at y
        // = 120 the frame starts at 100, the image being 20 high.
        EXPECT_EQ(f.top()[0]->frame(), (Rect{{100, 100}, ImportFiles::imageSize}));
    }
    { // A text file only: not taken.
        DropFixture f;
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(f.files.text("a.txt"))});
        // Refused at the enter event, so no move or drop was sent at all.
        EXPECT_FALSE(dropOn(*f.editor, mime, QPointF(100, 120)).entered);
    }
}

namespace {

// Content as a source in another program gives it: each format is answered once, and after
// that (or, with `answers` false, at all) with nothing.
class OnceAnsweringMimeData : public QMimeData {
public:
    bool answers = true;

protected:
    // The first request for a format records it and passes it on; a second finds it recorded and
    // gets an invalid QVariant, which is how QMimeData reports no data. With answers off the check
    // stops before recording, so nothing is used up.
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        if (!answers || !answered_.insert(format).second)
            return QVariant();
        return QMimeData::retrieveData(format, type);
    }

private:
    mutable std::set<QString> answered_;
};

} // namespace

TEST(ZQCanvasEditorDrop, TheDropPlacesWhatTheDragOverReadFromASourceThatAnswersOnce)
{
    struct Case {
        const char* name;
        // Each row fills the source through one function and judges the placed graphic through the
        // other. The graphic file accepts whatever arrives, as the loop already requires exactly
        // one graphic.
        std::function<void(QMimeData&, ImportFiles&)> offer;
        std::function<bool(const ZQGraphic&)> placed;
    };
    const Case cases[] = {
        {"a picture file",
         [](QMimeData& mime, ImportFiles& files) { mime.setUrls({QUrl::fromLocalFile(files.png("p"))}); },
         [](const ZQGraphic& g) { return dynamic_cast<const ZQImageGraphic*>(&g) != nullptr; }},
        {"a graphic file",
         [](QMimeData& mime, ImportFiles& files) { mime.setUrls({QUrl::fromLocalFile(files.graphicFile())}); },
         [](const ZQGraphic&) { return true; }},
        {"a text", [](QMimeData& mime, ImportFiles&) { mime.setText("words"); },
         [](const ZQGraphic& g) { return g.textStorage() && g.textStorage()->toPlainText() == "words"; }},
        {"a link", [](QMimeData& mime, ImportFiles&) { mime.setData("text/uri-list", "https://example.org/\r\n"); },
         [](const ZQGraphic& g) { return g.URL() == QUrl("https://example.org/"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DropFixture f;
        OnceAnsweringMimeData mime;
        c.offer(mime, f.files);
        // Entering and moving come before the drop and may use up the single answer. The drop can
        // then succeed only with content the editor kept from the drag-over.
        const DropAnswer answer = dropOn(*f.editor, mime, QPointF(100, 120), Qt::CopyAction);
        EXPECT_TRUE(answer.accepted);
        ASSERT_EQ(f.top().size(), 1u);
        EXPECT_TRUE(c.placed(*f.top()[0]));
    }
}

TEST(ZQCanvasEditorDrop, ContentThatDoesNotReadFromItsSourceIsRefusedAndLogged)
{
    platform::testing::CapturingLogSink log;
    // The override is in force before the editor is built and is declared ahead of the fixture, so
    // it is undone after the editor is gone.
    platform::Services::Override<platform::LogSink> useLog(log);
    DropFixture f;
    OnceAnsweringMimeData mime;
    mime.setData("text/uri-list", "https://example.org/\r\n");
    // The format was set beforehand and is still listed, so the source promises a link but
    // delivers nothing when it is read.
    mime.answers = false;
    const DropAnswer answer = dropOn(*f.editor, mime, QPointF(100, 120), Qt::CopyAction);
    // Just the final refusal is required. Whether the editor turns the drag away on entering or at
    // the drop is left open.
    EXPECT_FALSE(answer.accepted);
    EXPECT_TRUE(f.top().empty());
    bool logged = false;
    // Searches all captured lines for a fragment, so other messages and changes to the rest of the
    // wording do not matter.
    for (const auto& line : log.lines())
        logged = logged || line.text.find("did not read from its source") != std::string::npos;
    EXPECT_TRUE(logged);
}

namespace {

// Content whose reading fails as a large picture does when memory runs out.
class ThrowingMimeData : public QMimeData {
protected:
    // Throws whichever format is read. The list of formats does not come through here, so the link
    // is still advertised and the editor is led to read it.
    QVariant retrieveData(const QString&, QMetaType) const override { throw std::bad_alloc(); }
};

} // namespace

TEST(ZQCanvasEditorDrop, AReadThatThrowsEndsTheDragStepNotTheProgram)
{
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog(log);
    DropFixture f;
    ThrowingMimeData mime;
    mime.setData("text/uri-list", "https://example.org/\r\n");
    // Declared outside the macro because EXPECT_NO_THROW runs its statement in a block of its own,
    // and the result is needed afterwards.
    DropAnswer answer;
    // Qt does not support exceptions passing through its event delivery, so the editor has to
    // catch them inside its own handlers, during the drag-over as well as at the drop.
    EXPECT_NO_THROW(answer = dropOn(*f.editor, mime, QPointF(100, 120), Qt::CopyAction));
    EXPECT_FALSE(answer.accepted);
    // The failed read must leave no half-made graphic on the page.
    EXPECT_TRUE(f.top().empty());
    bool logged = false;
    for (const auto& line : log.lines())
        logged = logged || line.text.find("out of memory") != std::string::npos;
    EXPECT_TRUE(logged);
}
