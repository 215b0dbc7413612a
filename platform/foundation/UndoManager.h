#pragma once
// Undo by registering the inverse of each change.
//
// Every change registers the call that puts it back (registerUndo) with the object it acts
// on as target; the target is only a key for removeAllActionsWithTarget, never owned: the
// arguments the call needs are owned by the call itself. Registrations are collected in
// groups; one top-level group is one undo step.
//
// Grouping by event: the first registration made while no group is open opens an automatic
// group, which closes when the event loop is about to block (runLoopWillBlock). Between
// beginGesture and endGesture (one mouse gesture, which may run nested event loops) the
// automatic group stays open, and endGesture closes it at once; beginGesture first closes an
// automatic group that earlier events of the same loop pass left open, so the gesture is a step
// of its own. beginUndoGrouping / endUndoGrouping nest explicit groups; when no group is open,
// beginUndoGrouping first opens the automatic group, so a name set right after the explicit
// group closed still names the step.
//
// Names: setActionName names the step being built (the outermost open group; with no group open
// it opens the automatic group, as changes name their step before they register); the last name
// set wins, and a step that gets a name but no call is dropped like any empty one. While undoing
// or redoing names are ignored: the step built by undo carries the name of the step undone, and
// the step built by redo the name of the step redone. While registration is disabled names are
// ignored too.
//
// undo() performs the last step's calls in reverse order inside a new group that goes to the
// redo stack (registrations made meanwhile land there); redo() does the same the other way. A
// registration outside undo and redo clears the redo stack. Empty groups are dropped.
//
// One manager belongs to one document window and is used on the main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace platform {

class UndoManager {
public:
    using Action = std::function<void()>;

    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    // Recording. Ignored while registration is disabled.
    void registerUndo(const void* target, Action action);
    void setActionName(std::string name);

    // A nesting counter: registration is enabled while every disable has been matched.
    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const;

    void beginUndoGrouping();
    void endUndoGrouping();
    // Open groups, the automatic one included.
    int groupingLevel() const;

    void beginGesture();
    void endGesture();
    bool isInGesture() const;
    // The event loop is about to wait: closes the automatic group unless a gesture is open
    // or explicit groups are still open inside it.
    void runLoopWillBlock();

    // Both first close the automatic group when it is the only open group; with explicit
    // groups open they throw a ProgrammingError. Nothing happens when there is no step.
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    bool isUndoing() const;
    bool isRedoing() const;
    // Empty when there is no step.
    std::string undoActionName() const;
    std::string redoActionName() const;
    std::size_t undoStepCount() const;
    std::size_t redoStepCount() const;

    // Forgets every step and every call registered in the open groups; the open groups
    // themselves stay open so that their ends still match.
    void removeAllActions();
    // Forgets every call aimed at target, in both stacks, the open groups and the step being
    // undone or redone; steps left empty are dropped.
    void removeAllActionsWithTarget(const void* target);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace platform

namespace platform {

// Switches registration off for a scope; a null manager is allowed and does nothing.
class UndoRegistrationPause {
public:
    explicit UndoRegistrationPause(UndoManager* manager)
        : manager_(manager)
    {
        if (manager_)
            manager_->disableUndoRegistration();
    }
    ~UndoRegistrationPause()
    {
        if (manager_)
            manager_->enableUndoRegistration();
    }
    UndoRegistrationPause(const UndoRegistrationPause&) = delete;
    UndoRegistrationPause& operator=(const UndoRegistrationPause&) = delete;

private:
    UndoManager* manager_;
};

// An undo group for a scope, closed however the scope ends; none without a manager.
class UndoGroupScope {
public:
    explicit UndoGroupScope(UndoManager* manager)
        : manager_(manager)
    {
        if (manager_)
            manager_->beginUndoGrouping();
    }
    ~UndoGroupScope()
    {
        if (manager_)
            manager_->endUndoGrouping();
    }
    UndoGroupScope(const UndoGroupScope&) = delete;
    UndoGroupScope& operator=(const UndoGroupScope&) = delete;

private:
    UndoManager* manager_;
};

} // namespace platform
