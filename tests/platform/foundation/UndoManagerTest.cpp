/*
 * Exercises the undo manager's grouping, naming, redo, target removal and failure handling, mostly
 * by changing small properties and undoing the changes. A registration opens an event group if
 * none is open, and runLoopWillBlock closes it into one step; most tests call that by hand, and
 * one lets a real Qt event loop do it. Performing a step runs its calls last to first, and
 * whatever they register forms the step on the opposite stack. Calls hold raw pointers or
 * references to their targets, so targets must outlive any undo or redo that runs them.
 */
#include "platform/foundation/UndoManager.h"

#include "platform/foundation/ProgrammingError.h"
#include "platform/foundation/RunLoopObserver.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using platform::UndoManager;

namespace {

// A property that follows the model's discipline: name the step unless undoing or redoing,
// register the inverse with the old value, then change.
struct Property {
    UndoManager& undo;
    std::string name;
    int value = 0;

    void set(int v)
    {
        // An equal value returns before naming or registering, so a change that changes nothing
        // leaves no trace in the open group.
        if (v == value)
            return;
        if (!undo.isUndoing() && !undo.isRedoing())
            undo.setActionName(name);
        const int old = value;
        // The inverse goes through set again, and that is what fills the opposite stack: changing
        // 0 to 10 registers set(0), and undoing runs set(0), which registers set(10) for redo. The
        // old value is captured by copy because the member is overwritten next. Passing this as
        // the target lets removeAllActionsWithTarget find the call, and it means a Property must
        // not move while calls are held.
        undo.registerUndo(this, [this, old] { set(old); });
        value = v;
    }
};

struct UndoManagerTest : ::testing::Test {
    // Declared before the properties because they bind a reference to it when they are
    // constructed.
    UndoManager undo;
    Property size{undo, "Resize"};
    Property origin{undo, "Move"};

    // Plays the part of the run loop at the end of an event, so that a test decides exactly when
    // the event group closes.
    void endEvent() { undo.runLoopWillBlock(); }
};

TEST_F(UndoManagerTest, OneEventIsOneStepThatBearsTheLastNameSet)
{
    size.set(10);
    // Falls into the group that the first change opened, and its name replaces "Resize" because
    // the last name set wins.
    origin.set(5);
    EXPECT_EQ(undo.groupingLevel(), 1);
    endEvent();
    EXPECT_EQ(undo.groupingLevel(), 0);
    ASSERT_EQ(undo.undoStepCount(), 1u);
    EXPECT_EQ(undo.undoActionName(), "Move");

    size.set(20);
    endEvent();
    EXPECT_EQ(undo.undoStepCount(), 2u);
    EXPECT_EQ(undo.undoActionName(), "Resize");

    // Takes back only the change from 10 to 20. The next undo takes back the first event whole,
    // both the size and the origin.
    undo.undo();
    EXPECT_EQ(size.value, 10);
    undo.undo();
    EXPECT_EQ(size.value, 0);
    EXPECT_EQ(origin.value, 0);
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(UndoManagerTest, UndoPerformsInReverseOrder)
{
    std::vector<int> order;
    for (int i = 0; i < 3; ++i)
        undo.registerUndo(nullptr, [&order, i] { order.push_back(i); });
    endEvent();
    undo.undo();
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0}));
}

TEST_F(UndoManagerTest, UndoAndRedoStepsKeepTheNameOfTheStepPerformed)
{
    origin.set(5);
    endEvent();
    // An inverse that names another step while undoing (as a resize during undo does).
    undo.registerUndo(&origin, [this] {
        undo.setActionName("Resize");
        // Without a registration here the undo would leave no redo step, and there would be no
        // redo name to check.
        undo.registerUndo(&origin, [] {});
    });
    // Names the step that holds the call above. When that call later asks for "Resize" during
    // undo, the redo step must still be called "Move".
    undo.setActionName("Move");
    endEvent();

    undo.undo();
    EXPECT_EQ(undo.redoActionName(), "Move");
    EXPECT_EQ(undo.undoActionName(), "Move");
    undo.undo();
    EXPECT_EQ(origin.value, 0);
    EXPECT_EQ(undo.redoActionName(), "Move");
    EXPECT_EQ(undo.redoStepCount(), 2u);

    // The steps come back in the opposite order of their undoing, so this performs the origin
    // change and leaves the other "Move" step on the redo stack.
    undo.redo();
    EXPECT_EQ(origin.value, 5);
    EXPECT_EQ(undo.undoActionName(), "Move");
    EXPECT_EQ(undo.redoActionName(), "Move");
}

TEST_F(UndoManagerTest, UndoingAndRedoingAreSeenByTheCallsAndTheirInversesLandOnTheOtherStack)
{
    std::vector<std::string> seen;
    // The function captures itself by reference and registers itself on every run, so one step
    // travels back and forth between the stacks. It has to stay alive until the last undo or redo
    // that runs it.
    std::function<void()> toggle = [&] {
        seen.push_back(undo.isUndoing() ? "undoing" : undo.isRedoing() ? "redoing" : "normal");
        undo.registerUndo(nullptr, toggle);
    };
    undo.registerUndo(nullptr, toggle);
    undo.setActionName("Toggle");
    endEvent();

    undo.undo();
    EXPECT_EQ(undo.undoStepCount(), 0u);
    EXPECT_EQ(undo.redoStepCount(), 1u);
    undo.redo();
    EXPECT_EQ(undo.undoStepCount(), 1u);
    EXPECT_EQ(undo.redoStepCount(), 0u);
    undo.undo();
    EXPECT_EQ(seen, (std::vector<std::string>{"undoing", "redoing", "undoing"}));
    EXPECT_FALSE(undo.isUndoing());
    EXPECT_TRUE(undo.canRedo());
}

TEST_F(UndoManagerTest, ANewChangeClearsRedoButChangesMadeByUndoDoNot)
{
    size.set(1);
    endEvent();
    size.set(2);
    endEvent();
    undo.undo();
    EXPECT_EQ(undo.redoStepCount(), 1u);
    undo.undo();
    EXPECT_EQ(undo.redoStepCount(), 2u);
    // The redo stack must be empty as soon as the change registers; the checks below run with the
    // event group still open.
    origin.set(7);
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.redoActionName(), "");
}

TEST_F(UndoManagerTest, DisabledRegistrationRecordsAndNamesNothingAndNests)
{
    size.set(1);
    endEvent();
    // Disabling counts: two calls here need two enables before registration works again, so the
    // change to 4 below is still not recorded.
    undo.disableUndoRegistration();
    undo.disableUndoRegistration();
    origin.set(3);
    undo.enableUndoRegistration();
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
    origin.set(4);
    endEvent();
    EXPECT_EQ(undo.undoStepCount(), 1u);
    EXPECT_EQ(undo.undoActionName(), "Resize");

    undo.enableUndoRegistration();
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    origin.set(5);
    endEvent();
    EXPECT_EQ(undo.undoStepCount(), 2u);
    undo.undo();
    // The unrecorded changes to 3 and 4 did take effect, so undoing the change to 5 returns to 4
    // and not to 0.
    EXPECT_EQ(origin.value, 4);

    // The count is already back at zero, and an enable without a matching disable is a programming
    // error.
    EXPECT_THROW(undo.enableUndoRegistration(), platform::ProgrammingError);
}

TEST_F(UndoManagerTest, RegistrationPauseIsScopedAndAcceptsNoManager)
{
    {
        platform::UndoRegistrationPause pause(&undo);
        // A pause on no manager must be constructed and destroyed without effect, so code that may
        // have no manager can use one without a test of its own.
        platform::UndoRegistrationPause none(nullptr);
        size.set(3);
    }
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    endEvent();
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(UndoManagerTest, EmptyGroupsAreDropped)
{
    undo.beginUndoGrouping();
    undo.setActionName("Nothing");
    undo.endUndoGrouping();
    endEvent();
    EXPECT_EQ(undo.undoStepCount(), 0u);

    // A refused change names nothing; a name alone makes no step.
    size.set(0);
    undo.setActionName("Resize");
    endEvent();
    EXPECT_FALSE(undo.canUndo());

    // An undo whose calls register nothing leaves no redo step.
    undo.registerUndo(nullptr, [] {});
    endEvent();
    undo.undo();
    EXPECT_FALSE(undo.canRedo());
}

TEST_F(UndoManagerTest, ExplicitGroupsNestInsideTheEventGroupAndCanBeNamedAfterClosing)
{
    undo.beginUndoGrouping();
    // The explicit group is the second level because opening it first opened the event group
    // around it.
    EXPECT_EQ(undo.groupingLevel(), 2);
    size.set(4);
    undo.beginUndoGrouping();
    origin.set(2);
    undo.endUndoGrouping();
    undo.endUndoGrouping();
    // Both explicit groups are closed but the event group is still open, so the name lands on the
    // step that will hold them.
    undo.setActionName("Create Pen");
    endEvent();
    ASSERT_EQ(undo.undoStepCount(), 1u);
    EXPECT_EQ(undo.undoActionName(), "Create Pen");
    undo.undo();
    EXPECT_EQ(size.value, 0);
    EXPECT_EQ(origin.value, 0);

    // No group is open after the undo, so an end without a begin throws.
    EXPECT_THROW(undo.endUndoGrouping(), platform::ProgrammingError);
}

TEST_F(UndoManagerTest, AGestureStaysOneStepAcrossRunLoopPassesAndEndsAtOnce)
{
    undo.beginGesture();
    size.set(1);
    // Inside a gesture the end of an event leaves the group open, so both changes gather in one
    // step.
    endEvent();
    origin.set(1);
    endEvent();
    endEvent();
    EXPECT_TRUE(undo.isInGesture());
    EXPECT_EQ(undo.undoStepCount(), 0u);
    // Closes the group itself instead of waiting for the run loop, so the step exists as soon as
    // the call returns.
    undo.endGesture();
    EXPECT_FALSE(undo.isInGesture());
    EXPECT_EQ(undo.groupingLevel(), 0);
    ASSERT_EQ(undo.undoStepCount(), 1u);
    EXPECT_EQ(undo.undoActionName(), "Move");

    // The next press in the same loop pass makes a step of its own.
    undo.beginGesture();
    size.set(2);
    undo.endGesture();
    EXPECT_EQ(undo.undoStepCount(), 2u);

    // So does a change an earlier event of the pass made before the press.
    origin.set(2);
    undo.beginGesture();
    size.set(3);
    undo.endGesture();
    // Two steps existed before. Beginning the gesture closes the pending origin change as the
    // third, and the gesture's size change makes the fourth, so the undo below moves the size from
    // 3 back to 2 and leaves the origin alone.
    EXPECT_EQ(undo.undoStepCount(), 4u);
    undo.undo();
    EXPECT_EQ(size.value, 2);
    EXPECT_EQ(origin.value, 2);
}

TEST_F(UndoManagerTest, EndOfGestureClosesGroupsAnAbortedOperationLeftOpen)
{
    undo.beginGesture();
    undo.beginUndoGrouping();
    size.set(1);
    undo.endGesture(); // the tool threw before its endUndoGrouping
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(undo.undoStepCount(), 1u);
    // Shows that the levels are balanced again: with a group left open, this change could not
    // become a step of its own at the end of the event.
    origin.set(1);
    endEvent();
    EXPECT_EQ(undo.undoStepCount(), 2u);
}

TEST_F(UndoManagerTest, UndoClosesThePendingEventGroupFirst)
{
    size.set(1);
    // A change still in the open event group already counts as undoable and shows its name,
    // although no step has been closed yet.
    EXPECT_TRUE(undo.canUndo());
    EXPECT_EQ(undo.undoActionName(), "Resize");
    undo.undo();
    EXPECT_EQ(size.value, 0);
    EXPECT_EQ(undo.redoActionName(), "Resize");

    undo.beginUndoGrouping();
    size.set(3);
    // An explicit group cannot be closed on the caller's behalf, since its own end call is still
    // to come, so undo is refused until then.
    EXPECT_FALSE(undo.canUndo());
    EXPECT_THROW(undo.undo(), platform::ProgrammingError);
    undo.endUndoGrouping();
    undo.undo();
    EXPECT_EQ(size.value, 0);
}

TEST_F(UndoManagerTest, RemoveAllActionsWithTargetReachesBothStacksAndDropsEmptiedSteps)
{
    size.set(1); // step 1: size only
    endEvent();
    size.set(2); // step 2: size and origin
    origin.set(2);
    endEvent();
    origin.set(3); // step 3: origin only, undone onto the redo stack
    endEvent();
    undo.undo();
    ASSERT_EQ(undo.undoStepCount(), 2u);
    ASSERT_EQ(undo.redoStepCount(), 1u);

    undo.removeAllActionsWithTarget(&origin);
    // Step 2 keeps its size call and therefore stays, while the redo step held only origin and
    // disappears.
    EXPECT_EQ(undo.undoStepCount(), 2u);
    EXPECT_EQ(undo.redoStepCount(), 0u);
    undo.undo(); // step 2 now puts back only the size
    EXPECT_EQ(size.value, 1);
    EXPECT_EQ(origin.value, 2);

    // What is left, step 1 on the undo stack and the redo of step 2, holds nothing but size calls,
    // so both stacks end empty.
    undo.removeAllActionsWithTarget(&size);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
}

// Calls that log their tag when performed and register themselves again, so that undo and
// redo move them between the stacks; beside them, the same steps kept the plain way.
struct LoggedCalls {
    UndoManager& undo;
    std::vector<int> log;
    using Step = std::vector<std::pair<const void*, int>>;
    std::vector<Step> undoSteps, redoSteps; // the reference
    Step open;

    // Running the call logs its tag and registers the same call again. The reference lists are
    // left alone here, because undoOne and redoOne move whole steps themselves.
    void registerCall(const void* target, int tag)
    {
        undo.registerUndo(target, [this, target, tag] {
            log.push_back(tag);
            registerCall(target, tag);
        });
    }
    void call(const void* target, int tag)
    {
        registerCall(target, tag);
        open.emplace_back(target, tag);
    }
    // Closes the event group in the manager and the open step in the reference together. An empty
    // step is not kept, just as the manager drops empty groups.
    void endStep()
    {
        undo.runLoopWillBlock();
        if (!open.empty())
            undoSteps.push_back(std::exchange(open, {}));
    }
    // The step arrives reversed because its calls register their inverses in the order they run:
    // undoing {a, b} runs b and then a, so the redo step holds {b, a}, and redoing it runs a and
    // then b.
    static void move(std::vector<Step>& from, std::vector<Step>& to)
    {
        Step step = std::move(from.back());
        from.pop_back();
        std::reverse(step.begin(), step.end());
        to.push_back(std::move(step));
    }
    void undoOne()
    {
        undo.undo();
        move(undoSteps, redoSteps);
    }
    void redoOne()
    {
        undo.redo();
        move(redoSteps, undoSteps);
    }
    // Repeats the removal on the reference in the plainest way: filter each step, then drop the
    // steps this emptied. The open step is filtered too but may stay empty, since endStep deals
    // with that.
    void remove(const void* target)
    {
        undo.removeAllActionsWithTarget(target);
        for (auto* stack : {&undoSteps, &redoSteps}) {
            for (Step& step : *stack)
                std::erase_if(step, [&](const auto& c) { return c.first == target; });
            std::erase_if(*stack, [](const Step& step) { return step.empty(); });
        }
        std::erase_if(open, [&](const auto& c) { return c.first == target; });
    }
    // Every step undone, then every step redone: the tags in the order they ran.
    std::vector<int> expectedRun() const
    {
        // With undo steps {1}, {2, 3} and a redo step {5, 4}, undoing everything logs 3, 2, 1.
        // Redoing then logs 1, 2, 3 for the steps just undone, which lie on top of the redo stack,
        // and 4, 5 for the one that was there before.
        std::vector<int> run;
        for (auto step = undoSteps.rbegin(); step != undoSteps.rend(); ++step)
            for (auto c = step->rbegin(); c != step->rend(); ++c)
                run.push_back(c->second);
        for (const Step& step : undoSteps)
            for (const auto& c : step)
                run.push_back(c.second);
        for (auto step = redoSteps.rbegin(); step != redoSteps.rend(); ++step)
            for (auto c = step->rbegin(); c != step->rend(); ++c)
                run.push_back(c->second);
        return run;
    }
};

TEST(UndoManagerTargets, RemovingSomeTargetsLeavesEveryOtherCallInItsStepAndOrder)
{
    UndoManager undo;
    LoggedCalls calls{undo};
    // Only the addresses matter, as distinct targets; the values are not read.
    int single[50];
    int shared = 0;
    // Steps of one target each, some with a call of a shared target too, then one step with
    // calls of many targets; the last three steps undone onto the redo stack.
    for (int s = 0; s < 50; ++s) {
        calls.call(&single[s], s);
        if (s % 5 == 0)
            calls.call(&shared, 100 + s);
        calls.endStep();
    }
    // Each of the 50 targets gets two calls far apart in this step: target 0 has the tags 1000 and
    // 1050.
    for (int i = 0; i < 100; ++i)
        calls.call(&single[i % 50], 1000 + i);
    calls.endStep();
    for (int i = 0; i < 3; ++i)
        calls.undoOne();

    // Targets of steps emptied below others and of calls spread through the large step; then,
    // in an explicit group still open, a call of a removed target among kept ones.
    for (int t = 0; t < 40; ++t)
        calls.remove(&single[t]);
    // Of the steps 0 to 39 only the eight that also hold a shared call survive. With steps 40 to
    // 47, that leaves 16 to undo.
    EXPECT_EQ(undo.undoStepCount(), calls.undoSteps.size());
    EXPECT_EQ(undo.redoStepCount(), calls.redoSteps.size());
    // Step 48 was undone last, so it is the one that returns. This puts a step that has been down
    // and up again under the removals that follow.
    calls.redoOne();
    undo.beginUndoGrouping();
    calls.call(&single[45], 2000);
    calls.call(&single[0], 2001);
    calls.call(&shared, 2002);
    // The group is still open, so this must reach calls that are not yet in a finished step and
    // keep 2000 and 2002 in order.
    calls.remove(&single[0]);
    undo.endUndoGrouping();
    calls.endStep();
    calls.remove(&single[47]);
    ASSERT_EQ(undo.undoStepCount(), calls.undoSteps.size());
    ASSERT_EQ(undo.redoStepCount(), 0u);
    calls.redoSteps.clear(); // the new step cleared the redo stack

    const std::vector<int> expected = calls.expectedRun();
    // The earlier undos and the redo logged their tags too, and these are not part of the expected
    // run.
    calls.log.clear();
    while (undo.canUndo())
        undo.undo();
    while (undo.canRedo())
        undo.redo();
    EXPECT_EQ(calls.log, expected);

    // A target removed after its calls went down and up the stacks leaves none behind.
    calls.remove(&shared);
    // The full run of undos and redos put every step back on the undo stack in its former order,
    // so the reference needs no update before it is used again.
    const std::vector<int> afterwards = calls.expectedRun();
    calls.log.clear();
    while (undo.canUndo())
        undo.undo();
    while (undo.canRedo())
        undo.redo();
    EXPECT_EQ(calls.log, afterwards);
}

TEST_F(UndoManagerTest, RemoveAllActionsForgetsEverythingButKeepsOpenGroupsBalanced)
{
    size.set(1);
    endEvent();
    undo.beginUndoGrouping();
    origin.set(1);
    // Empties the open explicit group but does not close it, so the endUndoGrouping below still
    // has its match and no step results.
    undo.removeAllActions();
    EXPECT_EQ(undo.undoStepCount(), 0u);
    undo.endUndoGrouping();
    endEvent();
    EXPECT_FALSE(undo.canUndo());
}

TEST_F(UndoManagerTest, ACallRemovedWhileItsStepIsUndoneDoesNotRun)
{
    int other = 0;
    undo.registerUndo(&other, [&] { other = 1; });
    // Registered last, so it runs first and removes the other call while that one is waiting in
    // the step being undone.
    undo.registerUndo(this, [&] { undo.removeAllActionsWithTarget(&other); });
    endEvent();
    undo.undo();
    EXPECT_EQ(other, 0);
}

TEST_F(UndoManagerTest, AFailingCallKeepsTheCallsNotYetPerformed)
{
    std::vector<int> ran;
    undo.registerUndo(nullptr, [&] { ran.push_back(0); });
    undo.registerUndo(nullptr, [&] { throw std::runtime_error("refused"); });
    undo.registerUndo(nullptr, [&] {
        ran.push_back(2);
        // Gives the failed undo something to put on the redo stack, so that its name can be
        // checked afterwards.
        undo.registerUndo(nullptr, [] {});
    });
    undo.setActionName("Step");
    endEvent();

    EXPECT_THROW(undo.undo(), std::runtime_error);
    EXPECT_FALSE(undo.isUndoing());
    EXPECT_EQ(undo.groupingLevel(), 0);
    // The calls run in reverse, so 2 is logged, the next call throws, and 0 is not reached.
    EXPECT_EQ(ran, (std::vector<int>{2}));
    EXPECT_EQ(undo.redoActionName(), "Step");
    ASSERT_EQ(undo.undoActionName(), "Step");
    // The call that threw is not kept: this second undo runs only the one that was still waiting,
    // and throws nothing.
    undo.undo();
    EXPECT_EQ(ran, (std::vector<int>{2, 0}));
}

// An object kept alive only by an undo call, which takes its own calls out when it dies,
// as every graphic, page and document does.
struct SelfRemoving {
    UndoManager& undo;
    // Calls back into the manager, possibly while the manager is itself discarding the call that
    // owned this object.
    ~SelfRemoving() { undo.removeAllActionsWithTarget(this); }
};

TEST_F(UndoManagerTest, ObjectsOwnedByCallsMayRemoveTheirActionsWhenTheyDie)
{
    for (int round = 0; round < 3; ++round) {
        // The temporary dies at the end of this statement, so its destructor already asks for a
        // removal before this round has registered anything.
        auto owned = std::make_shared<SelfRemoving>(SelfRemoving{undo});
        const void* key = owned.get();
        undo.registerUndo(key, [] {});
        undo.registerUndo(nullptr, [owned] {});
        // From here the captured pointer is the last owner, so the object dies when the manager
        // lets go of that call. Each round makes this happen by a different route.
        owned.reset();
        endEvent();
        switch (round) {
        case 0: undo.removeAllActions(); break;
        // The owning call was registered with a null target, so this removes it, and the dying
        // object then asks for the removal of its own call.
        case 1: undo.removeAllActionsWithTarget(nullptr); break;
        case 2:
            undo.undo();
            size.set(9); // clears the redo stack that holds nothing of it
            break;
        }
    }
    // There is no value to compare; the test passes if every round gets through the nested
    // removals.
    SUCCEED();
}

TEST(UndoManagerLifetime, DestroyingTheManagerWithSelfRemovingObjectsIsSafe)
{
    auto undo = std::make_unique<UndoManager>();
    auto owned = std::make_shared<SelfRemoving>(SelfRemoving{*undo});
    undo->registerUndo(owned.get(), [] {});
    undo->registerUndo(nullptr, [owned] {});
    owned.reset();
    // The manager holds the last owner, so the object's destructor calls
    // removeAllActionsWithTarget on a manager that is being destroyed.
    undo.reset();
    SUCCEED();
}

TEST(UndoManagerRunLoop, TheEventGroupClosesWhenTheRealEventLoopIsAboutToBlock)
{
    UndoManager undo;
    // Declared after the manager it refers to, so it is destroyed first and cannot call into a
    // dead manager.
    platform::RunLoopObserver observer([&] { undo.runLoopWillBlock(); });
    ASSERT_TRUE(observer.isAttached());
    undo.registerUndo(nullptr, [] {});
    undo.setActionName("Move");
    EXPECT_EQ(undo.groupingLevel(), 1);

    QEventLoop loop;
    // Keeps the loop waiting for 20 milliseconds, so that it has to block at least once, and then
    // ends it; without the timer exec would not return.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(undo.undoStepCount(), 1u);
    EXPECT_EQ(undo.undoActionName(), "Move");
}

TEST(UndoManagerRunLoop, AnObserverThatIsGoneIsNotCalled)
{
    int calls = 0;
    {
        platform::RunLoopObserver observer([&] { ++calls; });
    }
    // This loop blocks in the same way, so an observer still attached after its scope would raise
    // the count.
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(calls, 0);
}

} // namespace
