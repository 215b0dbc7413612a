// The editor's clipboard: the paste point, copy, cut, paste and duplicate of graphics, clipboard
// bytes from outside, the selection commands and the edit keys.
#include "tests/annotation/editor/EditorTestSupport.h"

#include "annotation/editor/ZQGraphicPboard.h"
#include "annotation/editor/ZQPasteboardImport.h"
#include "annotation/model/ZQDocArchiver.h"
#include "annotation/model/ZQPenGraphic.h"
#include "annotation/model/ZQTextGraphic.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/TestingBackends.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillray;
using editortest::TestDelegate;
using platform::makeRect;
using platform::Point;
using platform::Rect;

namespace {

// The tests run the editor's commands against a fake pasteboard that takes the place of the
// platform's one. Copy and cut write an array of archived graphics under ZQGraphicPboardType and
// set the paste point; paste reads the array back, places the graphics at that point, selects them
// and moves the point on by (20, 20). Tests of foreign content skip the copy and put bytes on the
// board themselves. One test uses a slow pasteboard instead, where a paste finishes later in the
// event loop and the test must run that loop before it looks at the page.
struct ClipboardFixture {
    platform::testing::FakePasteboard board;
    // Declared after the board it refers to and before the editor. Members are destroyed in
    // reverse order, so the editor goes while the fake is still installed, and the override ends
    // before the fake itself is gone.
    platform::Services::Override<platform::Pasteboard> useBoard{board};
    editortest::TestPage p;
    std::unique_ptr<ZQCanvasEditor> editor = editortest::makeEditor(p);

    // The page size matters to paste tests, because a paste point outside the page is put back at
    // (5, 5).
    explicit ClipboardFixture(platform::Size size = {400, 300}) : p(size) {}

    ZQGraphic& root() const { return *p.page->contentGraphic(); }
    // Returns a list by value, back to front. It does not follow later changes, so tests call it
    // again after each command.
    std::vector<std::shared_ptr<ZQGraphic>> top() const { return root().subgraphics(); }
    // The clipboard's graphic items.
    std::size_t clipboardItems() const
    {
        // Absent bytes, bytes that do not parse and an empty array all count as 0. A test that
        // must tell an empty copy from no copy has to check for the type as well.
        const auto bytes = board.dataForType(ZQGraphicPboardType);
        if (!bytes)
            return 0;
        const auto list = platform::parsePropertyList(bytes->toStdString());
        return list.ok() && list.value.isArray() ? list.value.array().size() : 0;
    }
    // The name the event's step has so far: an empty step leaves nothing to undo, so a bare
    // change is registered after the command to see the name it gave.
    std::string stepName()
    {
        p.undo->registerUndo(this, [] {});
        // The name is read before the page settles, while the step that the empty change joined is
        // still the current one.
        const std::string name = p.undo->undoActionName();
        p.settle();
        return name;
    }
    // Wraps the items in an array under the graphics type, the form that copy writes, so a test
    // can place items no copy would make.
    void putItems(const platform::PropertyList::Array& items)
    {
        const auto text = platform::serializePropertyList(platform::PropertyList(items)).text;
        board.setContents({{ZQGraphicPboardType, QByteArray::fromStdString(text)}});
    }
};

platform::PropertyList dataItem(const QByteArray& bytes)
{
    return platform::PropertyList(platform::PropertyList::Data(bytes.begin(), bytes.end()));
}

// The archive of a plain graphic, as the item a copy would hold for it. The graphic itself is gone
// afterwards, so a paste can only work from the bytes.
QByteArray archiveOf(const Rect& frame)
{
    return ZQDocArchiver::archivedDataWithRootObject(*ZQGraphic::create<ZQGraphic>(frame));
}

// The clipboard of another program that gives each format 30 ms after it is asked, read as the
// desktop's clipboard reads one: through a fetcher, while the event loop runs.
class SlowOwnerPasteboard final : public platform::Pasteboard {
public:
    // Holds the real content and counts the reads, so a test can tell how often the data was asked
    // for.
    platform::testing::FakePasteboard content;

    void setImage(const QImage&) override {}
    QImage image() const override { return QImage(); }
    std::vector<std::string> types() const override { return content.types(); }
    std::optional<QByteArray> dataForType(const std::string& type) const override { return content.dataForType(type); }
    void setContents(const std::vector<Item>& items) override { content.setContents(items); }
    std::unique_ptr<platform::PasteboardRead> read(platform::PasteboardProbe probe, platform::PasteboardDone done,
                                                   platform::PasteboardReadLimits limits) const override
    {
        // Hands the fetcher to the shared reading code, so the waiting, the limits and the
        // replacing of a paste run as they do for a real owner; only the delay is made up.
        return readThrough(std::make_unique<Fetcher>(content), *this, std::move(probe), std::move(done),
                           std::move(limits));
    }

private:
    // Answers from timers bound to context_. When the fetcher is destroyed, its context goes too
    // and Qt drops the pending calls, so none of them runs with a pointer to a fetcher that no
    // longer exists.
    class Fetcher final : public platform::PasteboardFetcher {
    public:
        explicit Fetcher(const platform::Pasteboard& content) : content_(content) {}
        void fetchTypes(TypesAnswer answer) override
        {
            QTimer::singleShot(30, &context_, [this, answer] { answer(content_.types()); });
        }
        void fetchData(const std::string& format, std::size_t maximumBytes, DataAnswer answer) override
        {
            // The format and the answer are captured by value, since the caller's references may
            // have ended when the timer fires.
            QTimer::singleShot(30, &context_, [this, format, maximumBytes, answer] {
                // The content is looked up when the timer fires and not when the data was
                // requested, so a change of the clipboard in between is what the reader gets.
                std::optional<QByteArray> bytes = content_.dataForType(format);
                // Exactly maximumBytes still passes; one byte more does not.
                const bool past = bytes && std::size_t(bytes->size()) > maximumBytes;
                // Content that is too large is answered without bytes but with the flag set, so
                // the reader can tell it from a format that is not there.
                answer(past ? std::nullopt : bytes, past);
            });
        }

    private:
        const platform::Pasteboard& content_;
        QObject context_;
    };
};

// Runs the event loop until `done` holds or 10 s have passed (a sanitizer build on a busy
// machine takes its time).
template <typename Done>
void runEventsUntil(Done done)
{
    // Running out of time is no failure by itself: the function just returns, and the expectations
    // after the call report what is missing.
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done() && elapsed.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs the loop for a fixed time, without a condition. The tests use it after the awaited result,
// to give an unwanted second one the chance to appear, or to let a gone editor's timers come due.
void runEventsFor(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(ZQCanvasEditorClipboard, APasteFromAnotherProgramHappensWhenItsContentArrives)
{
    platform::testing::CapturingLogSink log;
    platform::Services::Override<platform::LogSink> useLog{log};
    SlowOwnerPasteboard board;
    platform::Services::Override<platform::Pasteboard> useBoard{board};
    // The plain text of the top-level graphics that have a text storage, in stacking order; an
    // empty list means that no text has been placed.
    const auto pastedTexts = [](const editortest::TestPage& p) {
        std::vector<QString> texts;
        for (const auto& g : p.page->contentGraphic()->subgraphics())
            if (g->textStorage())
                texts.push_back(g->textStorage()->toPlainText());
        return texts;
    };
    { // Nothing is placed until the content has come; then it is, once.
        editortest::TestPage p({400, 300});
        auto editor = editortest::makeEditor(p);
        board.setContents({{"text/plain", "Hello"}});
        editor->paste();
        // paste returns at once. With no event loop run yet, no timer has fired, so the page must
        // still be empty.
        EXPECT_TRUE(pastedTexts(p).empty()) << "the paste waited for the owner";
        runEventsUntil([&] { return !pastedTexts(p).empty(); });
        // Another 100 ms after the text shows up, so that a second placing of the same paste would
        // be caught by the next line.
        runEventsFor(100);
        EXPECT_EQ(pastedTexts(p), std::vector<QString>{"Hello"});
        EXPECT_EQ(board.content.reads("text/plain"), 1);
    }
    { // A paste asked while one waits replaces it.
        editortest::TestPage p({400, 300});
        auto editor = editortest::makeEditor(p);
        board.setContents({{"text/plain", "first"}});
        editor->paste();
        // Shorter than the 30 ms a fetch takes, so the first paste is still waiting when the
        // second is asked.
        runEventsFor(10);
        board.setContents({{"text/plain", "second"}});
        editor->paste();
        runEventsUntil([&] { return !pastedTexts(p).empty(); });
        runEventsFor(100);
        // The list must hold one text. As the fetcher reads the content late, a first paste that
        // was not replaced could also place "second", and then there would be two.
        EXPECT_EQ(pastedTexts(p), std::vector<QString>{"second"});
    }
    { // An editor that goes while its paste waits places nothing, and nothing runs later.
        editortest::TestPage p({400, 300});
        auto editor = editortest::makeEditor(p);
        board.setContents({{"text/plain", "gone"}});
        editor->paste();
        editor.reset();
        // Far longer than a 30 ms fetch, so a callback that outlived the editor would have run by
        // now.
        runEventsFor(200);
        EXPECT_TRUE(pastedTexts(p).empty());
    }
    { // Text past what a paste reads is dropped for its size, and the log says why.
        editortest::TestPage p({400, 300});
        auto editor = editortest::makeEditor(p);
        // Clears what the earlier blocks logged, so the messages checked below come from this
        // paste.
        log.clear();
        // One byte over the limit. The message below gives it as 300000 bytes, which makes this
        // text 300001 bytes long.
        board.setContents({{"text/plain", QByteArray(int(3 * maximumPastedTextLength) + 1, 'a')}});
        editor->paste();
        runEventsUntil([&] { return log.contains("the text is not placed"); });
        EXPECT_TRUE(pastedTexts(p).empty());
        EXPECT_TRUE(log.contains("the text is not placed: it is larger than 300000 bytes"));
        // Too large and unreadable are separate outcomes: the flag from the fetcher has to reach
        // the log as a size problem, not as an owner that failed to answer.
        EXPECT_FALSE(log.contains("did not read from its owner"));
    }
}

TEST(ZQCanvasEditorClipboard, PastePointAndPaste)
{
    { // One graphic copied at (100, 50) pastes at (120, 70), then (140, 90).
        ClipboardFixture f;
        auto a = f.p.add(makeRect(100, 50, 30, 20));
        f.editor->setSelectedGraphics({a});
        f.editor->copy();
        // Copy puts the point 20 to the right and 20 below the copied graphic, so the first paste
        // does not cover the original.
        EXPECT_EQ(f.editor->currentPointForPaste(), (Point{120, 70}));
        f.editor->paste();
        f.editor->paste();
        const auto top = f.top();
        ASSERT_EQ(top.size(), 3u);
        EXPECT_EQ(top[1]->frame(), makeRect(120, 70, 30, 20));
        EXPECT_EQ(top[2]->frame(), makeRect(140, 90, 30, 20));
        // Pasting replaces the selection: the first pasted graphic is no longer selected after the
        // second paste.
        EXPECT_EQ(f.editor->selectedGraphics(), (std::vector<std::shared_ptr<ZQGraphic>>{top[2]}));
        EXPECT_EQ(f.editor->currentPointForPaste(), (Point{160, 110}));
    }
    { // Leaving a 300 x 200 page puts the paste point back at (5, 5).
        ClipboardFixture f({300, 200});
        // 290 + 20 = 310 is past the page width of 300, so the point goes back to (5, 5), although
        // 10 + 20 = 30 would fit the height.
        auto a = f.p.add(makeRect(290, 10, 5, 5));
        f.editor->setSelectedGraphics({a});
        f.editor->copy();
        EXPECT_EQ(f.editor->currentPointForPaste(), (Point{5, 5}));
        f.editor->paste();
        EXPECT_EQ(f.top().back()->frame().origin, (Point{5, 5}));
        // Edges: the left and top edges are inside, the right and bottom ones outside.
        f.editor->setCurrentPointForPaste({0, 0});
        EXPECT_EQ(f.editor->currentPointForPaste(), (Point{0, 0}));
        // Half a unit inside the right and bottom edges is still on the page, while x = 300 in the
        // next case is not.
        f.editor->setCurrentPointForPaste({299.5f, 199.5f});
        EXPECT_EQ(f.editor->currentPointForPaste(), (Point{299.5f, 199.5f}));
        f.editor->setCurrentPointForPaste({300, 10});
        EXPECT_EQ(f.editor->currentPointForPaste(), (Point{5, 5}));
        // One coordinate outside is enough: y = -1 resets both, and the valid x of 10 is not kept.
        f.editor->setCurrentPointForPaste({10, -1});
        EXPECT_EQ(f.editor->currentPointForPaste(), (Point{5, 5}));
    }
    { // An empty copy: an empty list, (20, 20); a paste adds nothing but names the step.
        ClipboardFixture f;
        // The page has a graphic, but it is not selected, so the copy below has nothing to take.
        f.p.add(makeRect(10, 10, 5, 5));
        f.editor->copy();
        // Checks for the type first, because the count of 0 on the next line would also hold if
        // nothing had been written.
        ASSERT_TRUE(f.board.dataForType(ZQGraphicPboardType));
        EXPECT_EQ(f.clipboardItems(), 0u);
        EXPECT_EQ(f.board.types(), (std::vector<std::string>{ZQGraphicPboardType}));
        // With no graphics to measure, the point is the page origin moved by (20, 20).
        EXPECT_EQ(f.editor->currentPointForPaste(), (Point{20, 20}));
        f.editor->paste();
        EXPECT_EQ(f.top().size(), 1u);
        EXPECT_EQ(f.stepName(), "Paste");
        // The point moves on even though no graphic was placed: (20, 20) becomes (40, 40).
        EXPECT_EQ(f.editor->currentPointForPaste(), (Point{40, 40}));
    }
    { // Three graphics keep their layout, land with their union's corner on the point, and are
      // exactly the selection.
        ClipboardFixture f;
        auto a = f.p.add(makeRect(50, 60, 10, 10));
        auto b = f.p.add(makeRect(80, 40, 20, 10));
        auto c = f.p.add(makeRect(70, 90, 5, 5));
        // Selected in an order other than their stacking, to show that the clipboard follows the
        // stacking order and not the order of selection.
        f.editor->setSelectedGraphics({c, a, b});
        f.editor->copy();
        EXPECT_EQ(f.clipboardItems(), 3u);
        f.editor->setCurrentPointForPaste({200, 100});
        f.editor->paste();
        const auto top = f.top();
        ASSERT_EQ(top.size(), 6u);
        // Back to front as they were; the union (50, 40) moved to (200, 100).
        EXPECT_EQ(top[3]->frame(), makeRect(200, 120, 10, 10));
        // The union's corner moves from (50, 40) to (200, 100), a shift of (150, 60), so b goes
        // from (80, 40) to (230, 100) and c from (70, 90) to (220, 150).
        EXPECT_EQ(top[4]->frame(), makeRect(230, 100, 20, 10));
        EXPECT_EQ(top[5]->frame(), makeRect(220, 150, 5, 5));
        EXPECT_EQ(f.editor->selectedGraphics(),
                  (std::vector<std::shared_ptr<ZQGraphic>>{top[3], top[4], top[5]}));
        // The whole paste is one step.
        f.p.endEvent();
        // A single undo removes the three pasted graphics and leaves the three originals.
        f.p.undo->undo();
        EXPECT_EQ(f.top().size(), 3u);
    }
    { // A second page resets the paste point.
        ClipboardFixture f;
        f.editor->setCurrentPointForPaste({150, 150});
        // The new canvas has the same size and (150, 150) would lie on it, so the reset comes from
        // the change of page and not from the range check.
        f.editor->setCanvas(ZQCanvas::create({400, 300}));
        EXPECT_EQ(f.editor->currentPointForPaste(), (Point{5, 5}));
    }
}

TEST(ZQCanvasEditorClipboard, CopyLeavesOutWhatTheDelegateKeepsAndCutDeletes)
{
    ClipboardFixture f;
    auto a = f.p.add(makeRect(10, 10, 10, 10));
    auto b = f.p.add(makeRect(60, 30, 10, 10));
    // Refuses one graphic by its address, so the copy runs into an accepted and a refused graphic
    // in the same selection.
    struct KeepB : TestDelegate {
        ZQGraphic* kept = nullptr;
        bool canvasEditorShouldCopyGraphic(ZQCanvasEditor&, ZQGraphic* g) override { return g != kept; }
    } keep;
    keep.answered.insert(TestDelegate::Op::ShouldCopyGraphic);
    keep.kept = b.get();
    f.editor->setDelegate(&keep);
    f.editor->setSelectedGraphics({a, b});
    f.editor->cut();
    // Only a was written. The delegate decides what goes to the clipboard, not what is deleted, so
    // b is gone from the page without a copy of it.
    EXPECT_EQ(f.clipboardItems(), 1u);
    EXPECT_EQ(f.editor->currentPointForPaste(), (Point{30, 30}));
    EXPECT_TRUE(f.top().empty()); // cut deletes the whole selection
    // keep is destroyed before the fixture, so it is taken off the editor here; the paste below
    // also runs without it.
    f.editor->setDelegate(nullptr);
    f.editor->paste();
    ASSERT_EQ(f.top().size(), 1u);
    EXPECT_EQ(f.top()[0]->frame(), makeRect(30, 30, 10, 10));
}

TEST(ZQCanvasEditorClipboard, ClipboardBytesFromOutside)
{
    { // Items that are no data, no XML or no graphic are left out by themselves.
        ClipboardFixture f;
        // The good items stand first and last with the bad ones between them, so the test shows
        // that reading goes on past a bad item.
        f.putItems({dataItem(archiveOf(makeRect(10, 10, 5, 5))), platform::PropertyList("text"),
                    dataItem("not xml <"), dataItem("<?xml version=\"1.0\"?><a><b class_id=\"string\">x</b></a>"),
                    dataItem(archiveOf(makeRect(40, 10, 5, 5)))});
        f.editor->setCurrentPointForPaste({100, 100});
        f.editor->paste();
        const auto top = f.top();
        ASSERT_EQ(top.size(), 2u);
        EXPECT_EQ(top[0]->frame(), makeRect(100, 100, 5, 5));
        // The kept items hold their distance: the shift from (10, 10) to (100, 100) takes the
        // second from (40, 10) to (130, 100).
        EXPECT_EQ(top[1]->frame(), makeRect(130, 100, 5, 5));
    }
    { // A reader error in any item adds nothing of that paste; the point has advanced.
        ClipboardFixture f;
        QByteArray broken = archiveOf(makeRect(10, 10, 5, 5));
        // Without its class id the item is still well-formed XML, but the reader cannot build a
        // graphic from it. That is a reader error, unlike the items above, which are passed over.
        broken.replace("class_id=\"graphic\"", "");
        // Guards the test itself: if the archive no longer had this attribute, replace would
        // change nothing and the item would be a good one.
        ASSERT_NE(broken, archiveOf(makeRect(10, 10, 5, 5)));
        // The sound item comes first, so it may already have been read when the second one fails;
        // it must not be placed either.
        f.putItems({dataItem(archiveOf(makeRect(10, 10, 5, 5))), dataItem(broken)});
        f.editor->setCurrentPointForPaste({100, 100});
        f.editor->paste();
        EXPECT_TRUE(f.top().empty());
        EXPECT_EQ(f.editor->currentPointForPaste(), (Point{120, 120}));
        EXPECT_EQ(f.stepName(), "Paste");
    }
    { // Any well-formed property list reads alike, written plainly or not; bad Base64 is no list.
        const QByteArray item = archiveOf(makeRect(10, 10, 5, 5)).toBase64();
        const QByteArray plain = "<plist version=\"1.0\"><array><data>" + item + "</data></array></plist>";
        // The same item with an XML declaration, a comment inside the array and line breaks around
        // the Base64 text; none of these may change the result.
        const QByteArray commented = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><array><!-- x --><data>\n" + item
            + "\n</data></array></plist>";
        // @ is not in the Base64 alphabet, so the whole list is refused instead of the two
        // characters being skipped.
        const QByteArray badBase64 = "<plist version=\"1.0\"><array><data>@@" + item + "</data></array></plist>";
        for (const auto& [bytes, count] : {std::pair{plain, 1u}, std::pair{commented, 1u}, std::pair{badBase64, 0u}}) {
            ClipboardFixture f;
            f.board.setContents({{ZQGraphicPboardType, bytes}});
            f.editor->paste();
            EXPECT_EQ(f.top().size(), count) << bytes.left(80).toStdString();
        }
    }
    { // Bytes that are no property list, an array of nothing, and a clipboard without graphics.
        // The first bytes are no XML at all. The second parse as a property list, but its root is
        // a string where an array is needed.
        for (const QByteArray& bytes : {QByteArray("garbage"), QByteArray("<plist><string>x</string></plist>")}) {
            ClipboardFixture f;
            f.board.setContents({{ZQGraphicPboardType, bytes}});
            f.editor->paste();
            EXPECT_TRUE(f.top().empty());
        }
        ClipboardFixture f;
        f.board.setContents({{"application/x-other", "x"}});
        EXPECT_FALSE(f.editor->pasteboardHasGraphic());
        // The menu command is disabled, yet paste is called directly below, so the command has to
        // hold up without that check.
        EXPECT_FALSE(f.editor->validateUserInterfaceItem(ZQUserInterfaceAction::Paste));
        f.editor->paste();
        // Unlike a paste of broken graphics, which still advances the point, a clipboard with
        // nothing usable leaves the point and the step name alone.
        EXPECT_EQ(f.editor->currentPointForPaste(), (Point{5, 5})); // nothing at all happened
        EXPECT_EQ(f.stepName(), "");
        f.board.setContents({{"text/plain", "words"}}); // foreign content goes to the import
        EXPECT_TRUE(f.editor->pasteboardHasGraphic());
        f.editor->paste();
        // The words became a graphic of their own, under the same step name as a paste of
        // graphics.
        EXPECT_EQ(f.top().size(), 1u);
        EXPECT_EQ(f.stepName(), "Paste");
    }
}

// Copies a text and a pen graphic through the clipboard and checks that class and content come
// back, not just the frame.
TEST(ZQCanvasEditorClipboard, PastedTextAndPenGraphicsKeepTheirContent)
{
    ClipboardFixture f;
    auto text = f.p.add<ZQTextGraphic>(makeRect(10, 10, 120, 40));
    auto storage = std::make_shared<QTextDocument>();
    storage->setPlainText("Hello");
    text->setTextStorage(storage);
    auto pen = f.p.add<ZQPenGraphic>(makeRect(0, 0, 1, 1));
    platform::BezierPath stroke;
    stroke.moveTo({50, 100});
    stroke.lineTo({90, 140});
    pen->updateWithPath(stroke);
    f.p.settle();
    f.editor->setSelectedGraphics({text, pen});
    f.editor->copy();
    f.editor->paste();
    const auto top = f.top();
    // The two originals come first and the copies follow in the same order, text before pen.
    ASSERT_EQ(top.size(), 4u);
    // The cast fails if the archive brought back a plain graphic, so it checks the class as well
    // as giving access to the text.
    auto* pastedText = dynamic_cast<ZQTextGraphic*>(top[2].get());
    auto* pastedPen = dynamic_cast<ZQPenGraphic*>(top[3].get());
    ASSERT_TRUE(pastedText && pastedPen);
    EXPECT_EQ(pastedText->textStorage()->toPlainText(), "Hello");
    // Compares the number of path elements, here a move and a line, and not their points.
    EXPECT_EQ(pastedPen->path()->elementCount(), pen->path()->elementCount());
}

TEST(ZQCanvasEditorClipboard, DuplicateCopiesIntoTheSourcesParent)
{
    ClipboardFixture f;
    auto group = f.p.add(makeRect(100, 100, 100, 100));
    auto inner = ZQGraphic::create<ZQGraphic>(makeRect(10, 10, 20, 20));
    // inner's frame is relative to its group, so its copy is checked in the group's coordinates
    // too.
    group->addSubgraphic(inner);
    auto text = f.p.add<ZQTextGraphic>(makeRect(10, 10, 80, 30));
    text->setModified(true);
    f.p.settle();
    // The selected graphics have different parents, the group and the page, so a duplicate that
    // put all copies on the page would fail.
    f.editor->setSelectedGraphics({inner, text});
    f.editor->duplicate();
    ASSERT_EQ(group->subgraphicCount(), 2u);
    const auto innerCopy = group->subgraphics()[1];
    // Moved by (20, 20) from (10, 10), measured inside the group and not on the page.
    EXPECT_EQ(innerCopy->frame(), makeRect(30, 30, 20, 20));
    const auto top = f.top();
    ASSERT_EQ(top.size(), 3u);
    auto* textCopy = dynamic_cast<ZQTextGraphic*>(top[2].get());
    ASSERT_TRUE(textCopy);
    EXPECT_EQ(textCopy->frame().origin, (Point{30, 30}));
    // The flag was set on the source before duplicating and has to come along with the copy.
    EXPECT_TRUE(textCopy->modified());
    std::vector<std::shared_ptr<ZQGraphic>> selected = f.editor->selectedGraphics();
    // Two selected, and the loop below accepts only the copies, so the originals must have left
    // the selection.
    EXPECT_EQ(selected.size(), 2u);
    for (const auto& g : selected)
        EXPECT_TRUE(g == innerCopy || g.get() == textCopy);
    // No step name of its own: the insertion names it.
    EXPECT_EQ(f.p.undo->undoActionName(), "Insert Object");
}

TEST(ZQCanvasEditorClipboard, SelectionCommandsAreOneStepEach)
{
    // Each row names a command and the state it should leave. The commands are lambdas without
    // captures, which convert to the plain function pointer.
    struct Case {
        const char* name;
        void (*run)(ZQCanvasEditor&);
        float angle, opacity;
        bool flippedH, flippedV;
    };
    const Case cases[] = {
        {"90 cw", [](ZQCanvasEditor& e) { e.rotateBy90DegreesClockwise(); }, 90, 1, false, false},
        {"90 ccw", [](ZQCanvasEditor& e) { e.rotateBy90DegreesCounterClockwise(); }, 270, 1, false, false},
        {"45 cw", [](ZQCanvasEditor& e) { e.rotateBy45DegreesClockwise(); }, 45, 1, false, false},
        {"45 ccw", [](ZQCanvasEditor& e) { e.rotateBy45DegreesCounterClockwise(); }, 315, 1, false, false},
        {"flip h", [](ZQCanvasEditor& e) { e.flippedHorizontally(); }, 0, 1, true, false},
        {"flip v", [](ZQCanvasEditor& e) { e.flippedVertically(); }, 0, 1, false, true},
        {"opaque", [](ZQCanvasEditor& e) { e.setTransparency(100); }, 0, 1, false, false},
        {"clear", [](ZQCanvasEditor& e) { e.setTransparency(0); }, 0, 0, false, false},
        {"40", [](ZQCanvasEditor& e) { e.setTransparency(40); }, 0, 0.4f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardFixture f;
        auto a = f.p.add(makeRect(10, 10, 20, 20));
        auto b = f.p.add(makeRect(50, 10, 20, 20));
        // Starts at 0.5, so that making the graphics opaque and making them clear are both real
        // changes with something to undo.
        a->setOpacity(0.5f);
        b->setOpacity(0.5f);
        f.p.settle();
        f.editor->setSelectedGraphics({a, b});
        c.run(*f.editor);
        // In the table an opacity of 1 means "not touched" except in the row named opaque. The
        // turns and flips therefore expect the starting 0.5, and setTransparency(40) expects 0.4.
        const float opacity = c.opacity == 1 && std::string(c.name) != "opaque" ? 0.5f : c.opacity;
        for (const auto& g : {a, b}) {
            // Angles stay within a full turn: a counter-clockwise quarter from 0 is expected as
            // 270 and not as -90.
            EXPECT_FLOAT_EQ(g->angle(), c.angle);
            EXPECT_FLOAT_EQ(g->opacity(), opacity);
            EXPECT_EQ(g->flippedHorizontally(), c.flippedH);
            EXPECT_EQ(g->flippedVertically(), c.flippedV);
        }
        f.p.endEvent();
        f.p.undo->undo();
        for (const auto& g : {a, b}) {
            EXPECT_FLOAT_EQ(g->angle(), 0);
            EXPECT_FLOAT_EQ(g->opacity(), 0.5f);
            EXPECT_FALSE(g->flippedHorizontally() || g->flippedVertically());
        }
        // After one undo nothing is left to take back, so the command made one step for both
        // graphics and the setup added none.
        EXPECT_FALSE(f.p.undo->canUndo());
    }
}

TEST(ZQCanvasEditorClipboard, EditKeysRunTheEnabledCommands)
{
    ClipboardFixture f;
    auto a = f.p.add(makeRect(100, 50, 30, 20));
    // Sends the key straight to the editor and returns once it is handled, so no window or
    // keyboard focus is needed.
    const auto key = [&](int k) {
        QKeyEvent event(QEvent::KeyPress, k, Qt::ControlModifier);
        QCoreApplication::sendEvent(f.editor.get(), &event);
    };
    key(Qt::Key_V); // nothing on the clipboard: disabled
    EXPECT_EQ(f.top().size(), 1u);
    key(Qt::Key_C); // nothing selected: disabled, the clipboard untouched
    // Counts writes instead of items: calling copy directly with no selection writes an empty
    // list, while the disabled key must not write at all.
    EXPECT_EQ(f.board.setCalls(), 0);
    f.editor->setSelectedGraphics({a});
    key(Qt::Key_C);
    EXPECT_EQ(f.clipboardItems(), 1u);
    key(Qt::Key_V);
    ASSERT_EQ(f.top().size(), 2u);
    EXPECT_EQ(f.top()[1]->frame().origin, (Point{120, 70}));
    key(Qt::Key_D); // duplicates the pasted graphic
    ASSERT_EQ(f.top().size(), 3u);
    // The duplicate starts from the pasted graphic, which is the selection: (120, 70) plus (20,
    // 20) is (140, 90).
    EXPECT_EQ(f.top()[2]->frame().origin, (Point{140, 90}));
    key(Qt::Key_X);
    // The duplicate was selected, so the cut removes it and leaves the original and the pasted
    // graphic.
    EXPECT_EQ(f.top().size(), 2u);
    EXPECT_EQ(f.clipboardItems(), 1u);
}
