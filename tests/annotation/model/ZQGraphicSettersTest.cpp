// Property changes of a graphic: undo steps and their names, refusals, redraws, threads.
#include "ModelTestSupport.h"

#include "platform/foundation/MainThread.h"
#include "platform/testing/QueuedMainThread.h"

#include <QFont>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <atomic>
#include <chrono>
#include <thread>

using platform::Color;
using platform::makeRect;
using platform::Point;
using platform::Rect;
using platform::Size;
using quillray::ZQCanvas;
using quillray::ZQGraphic;
using namespace coretest;

namespace {

// A graphic with text, for the text commands.
class TextHolder final : public ZQGraphic {
public:
    std::string xmlClassName() const override { return "test_text_holder"; }
    void setTextStorage(const quillray::ZQTextStorage& t) override { text = t; }
    quillray::ZQTextStorage textStorage() const override { return text; }
    // Public, so that a test can put a text in place directly, without going through a setter.
    quillray::ZQTextStorage text;
};
// Registered during static initialisation, before any test runs, under the same name that
// xmlClassName() returns.
const quillray::ZQClassRegistration<TextHolder> textHolderRegistration("test_text_holder");

} // namespace

TEST(ZQGraphicSetters, AngleIsNormalisedAndNonFiniteValuesAreRefused)
{
    struct Case {
        float in;
        float stored;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // -90 becomes -90 + 360 = 270. The second fmod matters for -1e-7: adding 360 rounds to exactly
    // 360 in a float, which must be stored as 0 to stay below 360.
    const Case cases[] = {{-90, 270}, {720, 0}, {360, 0}, {-720, 0}, {45.5f, 45.5f},
                          {-1e30f, std::fmod(std::fmod(-1e30f, 360.0f) + 360.0f, 360.0f)},
                          {inf, 10}, {-inf, 10}, {std::numeric_limits<float>::quiet_NaN(), 10},
                          {-1e-7f, 0}};
    for (const Case& c : cases) {
        auto g = ZQGraphic::create();
        // A start value other than 0 tells a refused change, which leaves 10, from one that was
        // stored as 0.
        g->setAngle(10);
        g->setAngle(c.in);
        EXPECT_EQ(g->angle(), c.stored) << c.in;
        EXPECT_GE(g->angle(), 0.0f);
        EXPECT_LT(g->angle(), 360.0f);
    }
}

// Every undoable setter: the step's name, the value after undo and after redo.
TEST(ZQGraphicSetters, UndoAndRedoRestoreExactValuesUnderTheirNames)
{
    // The value is read as text, so that sizes, flags and colours can all go through the same
    // comparison.
    struct Case {
        const char* name;
        std::function<void(ZQGraphic&)> change;
        std::function<std::string(const ZQGraphic&)> read;
    };
    auto text = [](auto v) { return ::testing::PrintToString(v); };
    const Case cases[] = {
        {"Resize", [](ZQGraphic& g) { g.setFrameSize(Size{33.25f, 7.5f}); },
         [&](const ZQGraphic& g) { return text(g.frame().size.width) + text(g.frame().size.height); }},
        {"Move", [](ZQGraphic& g) { g.setFrameOrigin(Point{3.125f, -4}); },
         [&](const ZQGraphic& g) { return text(g.frame().origin.x) + text(g.frame().origin.y); }},
        {"Rotate", [](ZQGraphic& g) { g.setAngle(33.3f); }, [&](const ZQGraphic& g) { return text(g.angle()); }},
        {"Set Transpancy", [](ZQGraphic& g) { g.setOpacity(0.3f); },
         [&](const ZQGraphic& g) { return text(g.opacity()); }},
        {"Set Line Style", [](ZQGraphic& g) { g.setLineStyleID(4); },
         [&](const ZQGraphic& g) { return text(g.lineStyleID()); }},
        {"Set Fill Color", [](ZQGraphic& g) { g.setFillColor(Color::red()); },
         [&](const ZQGraphic& g) { return text(g.fillColor().has_value()); }},
        {"Mirror & Flip", [](ZQGraphic& g) { g.setFlippedHorizontally(true); },
         [&](const ZQGraphic& g) { return text(g.flippedHorizontally()); }},
        {"Mirror & Flip", [](ZQGraphic& g) { g.setFlippedVertically(true); },
         [&](const ZQGraphic& g) { return text(g.flippedVertically()); }},
        {"Set Stroke Color", [](ZQGraphic& g) { g.setStrokeColor(Color{0.1f, 0.2f, 0.3f, 0.4f}); },
         [&](const ZQGraphic& g) { auto c = *g.strokeColor(); return text(c.r) + text(c.a); }},
        {"Set Stroke Width", [](ZQGraphic& g) { g.setStrokeWidth(2.75f); },
         [&](const ZQGraphic& g) { return text(g.strokeWidth()); }},
        {"Movable", [](ZQGraphic& g) { g.setMovable(false); }, [&](const ZQGraphic& g) { return text(g.movable()); }},
        {"Resizable", [](ZQGraphic& g) { g.setResizable(false); },
         [&](const ZQGraphic& g) { return text(g.resizable()); }},
        {"Rotatable", [](ZQGraphic& g) { g.setRotatable(false); },
         [&](const ZQGraphic& g) { return text(g.rotatable()); }},
        {"Erasable", [](ZQGraphic& g) { g.setErasable(false); }, [&](const ZQGraphic& g) { return text(g.erasable()); }},
        {"Infinite Cloner State", [](ZQGraphic& g) { g.setClonerState(true); },
         [&](const ZQGraphic& g) { return text(g.clonerState()); }},
        {"Keep Aspect Ratio", [](ZQGraphic& g) { g.setKeepsAspectRatio(true); },
         [&](const ZQGraphic& g) { return text(g.keepsAspectRatio()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageFixture f;
        auto g = f.add(makeRect(10, 20, 100, 50));
        // The angle and the black stroke are set before settle(), so they belong to the starting
        // state and not to the step under test. Black also differs from the new stroke colour in
        // both components that are read.
        g->setAngle(12.5f);
        g->setStrokeColor(Color::black());
        f.settle();
        const std::string before = c.read(*g);
        c.change(*g);
        const std::string after = c.read(*g);
        // If the change had no visible effect, the comparisons after undo and redo would pass
        // without proving anything.
        ASSERT_NE(before, after);
        // The step is complete only after the event ends; the count and the name are read
        // afterwards.
        f.endEvent();
        ASSERT_EQ(f.undo->undoStepCount(), 1u);
        EXPECT_EQ(f.undo->undoActionName(), c.name);
        f.undo->undo();
        EXPECT_EQ(c.read(*g), before);
        // The name has to move to the redo side with the step, and back again after redo.
        EXPECT_EQ(f.undo->redoActionName(), c.name);
        f.undo->redo();
        EXPECT_EQ(c.read(*g), after);
        EXPECT_EQ(f.undo->undoActionName(), c.name);
    }
}

TEST(ZQGraphicSetters, RefusedChangesLeaveNoStep)
{
    struct Case {
        const char* what;
        std::function<void(ZQGraphic&)> change;
    };
    // The "same" cases rely on the defaults of a new graphic: opacity 1, movable and a clear
    // stroke colour. In the locked cases the comma operator sets the lock first, so the change
    // after it meets a locked graphic.
    const Case cases[] = {
        {"negative width", [](ZQGraphic& g) { g.setFrameSize(Size{-1, 10}); }},
        {"NaN height", [](ZQGraphic& g) { g.setFrameSize(Size{1, std::nanf("")}); }},
        {"infinite size", [](ZQGraphic& g) { g.setFrameSize(Size{INFINITY, 1}); }},
        {"same size", [](ZQGraphic& g) { g.setFrameSize(Size{100, 50}); }},
        {"same origin", [](ZQGraphic& g) { g.setFrameOrigin(Point{10, 20}); }},
        {"infinite origin", [](ZQGraphic& g) { g.setFrameOrigin(Point{INFINITY, 0}); }},
        {"equal stroke colour", [](ZQGraphic& g) { g.setStrokeColor(Color::clear()); }},
        {"same opacity", [](ZQGraphic& g) { g.setOpacity(1.0f); }},
        {"NaN opacity", [](ZQGraphic& g) { g.setOpacity(std::nanf("")); }},
        {"NaN stroke width", [](ZQGraphic& g) { g.setStrokeWidth(std::nanf("")); }},
        {"same flag", [](ZQGraphic& g) { g.setMovable(true); }},
        {"locked size", [](ZQGraphic& g) { g.setResizable(false), g.setFrameSize(Size{5, 5}); }},
        {"locked angle", [](ZQGraphic& g) { g.setRotatable(false), g.setAngle(90); }},
        {"locked origin", [](ZQGraphic& g) { g.setMovable(false), g.setFrameOrigin(Point{1, 1}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageFixture f;
        auto g = f.add(makeRect(10, 20, 100, 50));
        // Taken before the change, because frame and angle must come through each case untouched,
        // whichever property it tries to set.
        const Rect frame = g->frame();
        const float angle = g->angle();
        c.change(*g);
        EXPECT_EQ(g->frame(), frame);
        EXPECT_EQ(g->angle(), angle);
        f.endEvent();
        // A lock flag set by the case itself is a step of its own; nothing more.
        EXPECT_LE(f.undo->undoStepCount(), 1u);
        // Most cases leave nothing to undo. Where a step exists its name must be that of a lock,
        // which shows that the refused change added nothing under its own name.
        if (f.undo->canUndo()) {
            EXPECT_TRUE(f.undo->undoActionName() == "Resizable" || f.undo->undoActionName() == "Rotatable" ||
                        f.undo->undoActionName() == "Movable");
        }
    }
}

TEST(ZQGraphicSetters, LineStyleAlwaysRecordsAndEqualFillColourToo)
{
    PageFixture f;
    auto g = f.add(makeRect(0, 0, 10, 10));
    // Style 0 on a new graphic still makes a step, unlike the setters that refuse an equal value.
    g->setLineStyleID(0);
    f.endEvent();
    EXPECT_EQ(f.undo->undoStepCount(), 1u);
    EXPECT_EQ(f.undo->undoActionName(), "Set Line Style");
    g->setFillColor(Color::red());
    f.endEvent();
    g->setFillColor(Color::red());
    f.endEvent();
    EXPECT_EQ(f.undo->undoStepCount(), 3u) << "colours are values: an equal one is a new object";
    // Both calls fall into one event, so the count rises by one, from 3 to 4.
    g->setFillColor(std::nullopt);
    g->setFillColor(std::nullopt);
    f.endEvent();
    EXPECT_EQ(f.undo->undoStepCount(), 4u);
}

TEST(ZQGraphicSetters, SetFrameIsOneStepNamedAfterItsLastPart)
{
    PageFixture f;
    auto g = f.add(makeRect(10, 20, 100, 50));
    // The name shows the order inside setFrame: the size is set first and the origin last, so the
    // step that holds both is called "Move".
    g->setFrame(makeRect(1, 2, 3, 4));
    f.endEvent();
    EXPECT_EQ(f.undo->undoStepCount(), 1u);
    EXPECT_EQ(f.undo->undoActionName(), "Move");
    // One undo has to bring back origin and size together.
    f.undo->undo();
    EXPECT_EQ(g->frame(), makeRect(10, 20, 100, 50));
    // After the undo the origin is (10, 20) again, so this frame differs in size alone and the
    // step is named "Resize".
    g->setFrame(makeRect(10, 20, 7, 8));
    f.endEvent();
    EXPECT_EQ(f.undo->undoActionName(), "Resize");
    // Resizable but not movable: only the size changes.
    g->setMovable(false);
    g->setFrame(makeRect(50, 50, 9, 9));
    EXPECT_EQ(g->frame(), makeRect(10, 20, 9, 9));
}

TEST(ZQGraphicSetters, GraphicWithoutPageTakesValuesAndRecordsNothing)
{
    // Without a page there is no undo manager to record with. The setters must cope with that and
    // still apply their rules, as -90 turning into 270 shows.
    auto g = ZQGraphic::create();
    g->setFrame(makeRect(1, 2, 3, 4));
    g->setAngle(-90);
    g->setOpacity(0.5f);
    EXPECT_EQ(g->frame(), makeRect(1, 2, 3, 4));
    EXPECT_EQ(g->angle(), 270.0f);
    EXPECT_EQ(g->opacity(), 0.5f);
}

TEST(ZQGraphicSetters, RedrawRequestsOldAreaBeforeAndNewAfter)
{
    PageFixture f;
    auto g = f.add(makeRect(10, 10, 20, 20));
    // With no stroke the drawing frame equals the frame. The change comes before the observer is
    // added, so its own redraw is not counted.
    g->setStrokeWidth(0);
    std::vector<Rect> frames;
    auto token = platform::Services::get<platform::NotificationCenter>().addObserver(
        ZQCanvas::InvalidateGraphicNotification, f.page.get(), [&](const platform::Notification& n) {
            // The lookup gives a pointer to the stored graphic pointer, null if the entry is not
            // there, which is why it is checked before use. A failed ASSERT leaves just this
            // lambda, not the test.
            auto** graphic = const_cast<ZQGraphic**>(n.get<ZQGraphic*>(ZQCanvas::GraphicKey));
            ASSERT_TRUE(graphic);
            // The area is read while the notification is being delivered. This is what proves that
            // the first request goes out before the origin changes and the second one after it.
            frames.push_back((*graphic)->drawingFrame());
        });
    g->setFrameOrigin(Point{100, 100});
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], makeRect(10, 10, 20, 20));
    EXPECT_EQ(frames[1], makeRect(100, 100, 20, 20));
    frames.clear();
    g->setOpacity(0.5f);
    EXPECT_EQ(frames.size(), 1u) << "a non-geometric change redraws after only";
    frames.clear();
    // The second argument switches off the redraw request that hiding would otherwise make.
    g->setHiddenInvalidate(true, false);
    EXPECT_TRUE(frames.empty());
}

TEST(ZQGraphicSetters, KeyValueAnnouncementsOfFrameAndAngle)
{
    // No page is involved: observers hear of changes even when nothing is recorded for undo.
    auto g = ZQGraphic::create(makeRect(0, 0, 10, 10));
    std::vector<std::string> heard;
    auto& kvo = g->keyValueAnnouncer();
    auto t1 = kvo.addObserver("frame", [&](std::string_view k, auto p) {
        // "+" marks the call before the change and "-" the one after it, so the list shows nesting
        // as well as order.
        heard.push_back(std::string(k) + (p == quillray::KeyValueAnnouncer::Phase::WillChange ? "+" : "-"));
    });
    auto t2 = kvo.addObserver("frameOrigin", [&](std::string_view k, auto p) {
        heard.push_back(std::string(k) + (p == quillray::KeyValueAnnouncer::Phase::WillChange ? "+" : "-"));
    });
    auto t3 = kvo.addObserver("angle", [&](std::string_view k, auto p) {
        heard.push_back(std::string(k) + (p == quillray::KeyValueAnnouncer::Phase::WillChange ? "+" : "-"));
    });
    g->setFrameOrigin(Point{0, 0}); // unchanged: nothing announced
    g->setFrameOrigin(Point{1, 1});
    g->setFrameSize(Size{5, 5});
    g->setAngle(0); // unchanged, still announced around the call
    // The pair for "frame" lies inside the pair for "frameOrigin", so an observer of the origin is
    // told first and released last. Changing the size announces "frame" as well.
    EXPECT_EQ(heard, (std::vector<std::string>{"frameOrigin+", "frame+", "frame-", "frameOrigin-", "frame+",
                                               "frame-", "angle+", "angle-"}));
}

TEST(ZQGraphicSetters, UndoingAMoveKeepsTheNameForRedo)
{
    PageFixture f;
    auto g = f.add(makeRect(0, 0, 10, 10));
    g->setFrameOrigin(Point{5, 5});
    f.endEvent();
    // The opposite move made during undo must be filed for redo under the same name, and must not
    // appear as a new step to undo.
    f.undo->undo();
    EXPECT_EQ(g->frame().origin, (Point{0, 0}));
    EXPECT_EQ(f.undo->redoActionName(), "Move");
    EXPECT_FALSE(f.undo->canUndo());
}

TEST(ZQGraphicSetters, WorkerThreadCallsRerunOnTheMainThread)
{
    // Holds calls meant for the main thread until runPending() is called, with the test's own
    // thread playing the main thread. Queue and override are declared before the fixture and so
    // outlive it, since locals are destroyed in reverse order.
    platform::testing::QueuedMainThread mainThread;
    platform::Services::Override<platform::MainThread> useMainThread(mainThread);
    PageFixture f;
    auto g = f.add(makeRect(0, 0, 10, 10));

    // setFrameOrigin does not wait: the worker sees the old origin.
    Point seen{-1, -1};
    // Joining at once works because this setter does not wait. With a waiting setter the worker
    // would hang, as nobody would run the queue.
    std::thread([&] {
        g->setFrameOrigin(Point{7, 7});
        seen = g->frame().origin;
    }).join();
    EXPECT_EQ(seen, (Point{0, 0}));
    EXPECT_EQ(mainThread.runPending(), 1u);
    EXPECT_EQ(g->frame().origin, (Point{7, 7}));

    // setFrame waits for the main thread.
    Rect after;
    // The worker blocks inside setFrame, so the order here is fixed: wait until its call is
    // queued, run it, then join. The variable "after" is read once the join is done, so the two
    // threads do not touch it at the same time.
    std::thread worker([&] {
        g->setFrame(makeRect(1, 1, 3, 3));
        after = g->frame();
    });
    ASSERT_TRUE(mainThread.waitForPending(1));
    mainThread.runPending();
    worker.join();
    EXPECT_EQ(after, makeRect(1, 1, 3, 3));

    // setAngle does not wait either; updates that were off stay off afterwards.
    f.page->disableUpdate();
    std::thread([&] { g->setAngle(-90); }).join();
    // The worker has ended but its call is still queued, so the angle is unchanged until
    // runPending().
    EXPECT_EQ(g->angle(), 0.0f);
    mainThread.runPending();
    EXPECT_EQ(g->angle(), 270.0f);
    EXPECT_FALSE(f.page->isUpdateEnabled());
}

TEST(ZQGraphicSetters, ChangeFontBothBranches)
{
    class Panel final : public quillray::ZQFontConverter {
    public:
        QFont selectedFont() const override { return selected; }
        // Starts from a copy of the given font and replaces family, weight and size, so other
        // traits such as italics are kept.
        QFont convertFont(const QFont& f) const override
        {
            QFont c(f);
            c.setFamily(selected.family());
            c.setBold(selected.bold());
            c.setPointSizeF(selected.pointSizeF());
            return c;
        }
        QFont selected;
    };
    // Two runs of two characters each, 12 and 20 points. Positions 0 and 2 therefore stand for the
    // first and the second run in the checks below.
    auto makeText = [] {
        auto doc = std::make_shared<QTextDocument>();
        QTextCursor cursor(doc.get());
        QTextCharFormat small, large;
        small.setFontPointSize(12);
        small.setFontFamilies({"Serif"});
        large.setFontPointSize(20);
        large.setFontFamilies({"Serif"});
        cursor.insertText("ab", small);
        cursor.insertText("cd", large);
        return doc;
    };
    auto fontAt = [](QTextDocument& doc, int pos) {
        QTextCursor c(&doc);
        // A cursor reports the format of the character before it, so it has to stand one place
        // after the wanted character.
        c.setPosition(pos + 1);
        return c.charFormat().font();
    };
    PageFixture f;
    auto holder = quillray::ZQGraphic::create<TextHolder>(makeRect(0, 0, 50, 50));
    f.root().addSubgraphic(holder);
    f.settle();

    Panel panel;
    panel.selected = QFont("Sans");
    panel.selected.setBold(true);
    panel.selected.setPointSizeF(12); // the first run's size: families and traits only
    holder->text = makeText();
    holder->changeFont(panel);
    EXPECT_EQ(fontAt(*holder->text, 0).pointSizeF(), 12);
    // convertFont would have set 12 here. The 20 survives because the panel's size equals that of
    // the first run, so sizes are left alone while bold and family are taken over.
    EXPECT_EQ(fontAt(*holder->text, 2).pointSizeF(), 20);
    EXPECT_TRUE(fontAt(*holder->text, 2).bold());
    EXPECT_EQ(fontAt(*holder->text, 2).family(), "Sans");
    f.endEvent();
    EXPECT_EQ(f.undo->undoActionName(), "Change Text");
    f.undo->undo();
    EXPECT_FALSE(fontAt(*holder->text, 2).bold()) << "undo puts the old text back";

    panel.selected.setPointSizeF(30); // another size: every run gets that size only
    // A fresh text, so that nothing of the first change is left in it.
    holder->text = makeText();
    holder->changeFont(panel);
    EXPECT_EQ(fontAt(*holder->text, 0).pointSizeF(), 30);
    EXPECT_EQ(fontAt(*holder->text, 2).pointSizeF(), 30);
    // The panel is still bold, but in this branch nothing except the size is taken from it.
    EXPECT_FALSE(fontAt(*holder->text, 2).bold());

    // This graphic is not a TextHolder and has no text to change. Its insertion is settled first,
    // so that canUndo() answers for changeFont alone.
    auto plain = f.add(makeRect(0, 0, 5, 5));
    f.settle();
    plain->changeFont(panel);
    f.endEvent();
    EXPECT_FALSE(f.undo->canUndo()) << "no text, no step";
}

TEST(ZQGraphicSetters, WaitingRerunsAndRedrawsFromAWorker)
{
    platform::testing::QueuedMainThread mainThread;
    platform::Services::Override<platform::MainThread> useMainThread(mainThread);
    PageFixture f;
    auto g = f.add(makeRect(0, 0, 10, 10));

    // setErasable and addSubgraphic wait for the main thread.
    // (Making a graphic on the worker waits too: its defaults set erasable.)
    bool erasableSeen = true;
    std::size_t childrenSeen = 0;
    // Atomic because the loop below reads it while the worker is still running. The two plain
    // results are read after the join.
    std::atomic<bool> done{false};
    std::thread worker([&] {
        g->setErasable(false);
        erasableSeen = g->erasable();
        g->addSubgraphic(ZQGraphic::create(makeRect(1, 1, 2, 2)));
        childrenSeen = g->subgraphicCount();
        done = true;
    });
    // The worker queues its calls one after another and waits in between, so serving the queue
    // once would not be enough. The 10 ms limit lets the loop look at "done" again when nothing
    // more arrives.
    for (int i = 0; i < 1000 && !done; ++i) {
        mainThread.waitForPending(1, std::chrono::milliseconds(10));
        mainThread.runPending();
    }
    worker.join();
    EXPECT_FALSE(erasableSeen);
    EXPECT_EQ(childrenSeen, 1u);

    // A redraw asked for on a worker reaches the page on the main thread, also while updates
    // are off there, and leaves them off.
    f.page->disableUpdate();
    // Created after the worker's earlier changes, so their redraw requests are not in the log.
    NotificationLog log;
    // The redraw request does not wait for the main thread, so the join returns at once and the
    // log is still empty until the queue is run.
    std::thread([&] { g->setNeedsDisplayInRect(makeRect(0, 0, 5, 5)); }).join();
    EXPECT_TRUE(log.seen.empty());
    mainThread.runPending();
    EXPECT_EQ(log.namesStartingWith(ZQCanvas::InvalidateGraphicNotification).size(), 1u);
    EXPECT_FALSE(f.page->isUpdateEnabled());
}
