#include "platform/foundation/UndoManager.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/ProgrammingError.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct Group;

// One registered call. Calls of one target are linked to each other, so that the calls of a
// target are found without a walk over every call held: closing a page lets go of thousands of
// graphics, each of which takes its own calls out.
struct Entry {
    const void* target = nullptr;
    UndoManager::Action action;
    Group* group = nullptr; // the group that holds it
    Entry* previous = nullptr; // the calls of the same target
    Entry* next = nullptr;
    bool live = false; // linked; a call taken out stays in its group as an empty place
};

struct Stack;

// Nested groups are folded into their parent when they close, so a group is a flat list
// of calls in registration order. Only the outermost group's name counts.
struct Group {
    std::vector<std::unique_ptr<Entry>> actions;
    std::string name;
    std::size_t live = 0;    // calls not taken out
    Stack* stack = nullptr;  // the stack that holds it as a step, if any
    bool touched = false;    // calls were taken out by the removal under way

    Group() = default;
    explicit Group(std::string n) : name(std::move(n)) {}
};

using GroupPtr = std::unique_ptr<Group>;

// A stack of steps. A step whose every call was taken out stays in place (never at the top)
// until the stack is tidied: dropping it at once would shift every step above it.
struct Stack {
    std::vector<GroupPtr> steps; // back() is the next step
    std::size_t emptied = 0;

    std::size_t count() const { return steps.size() - emptied; }
    bool empty() const { return steps.empty(); }
    Group& top() { return *steps.back(); }
    const Group& top() const { return *steps.back(); }

    void push(GroupPtr g)
    {
        g->stack = this;
        steps.push_back(std::move(g));
    }
    GroupPtr pop()
    {
        GroupPtr g = std::move(steps.back());
        steps.pop_back();
        g->stack = nullptr;
        dropEmptiedTop();
        return g;
    }
    void dropEmptiedTop()
    {
        while (!steps.empty() && steps.back()->live == 0) {
            steps.pop_back();
            --emptied;
        }
    }
    // Drops the emptied steps once they are many, so that each costs a share of one pass.
    void tidy()
    {
        dropEmptiedTop();
        if (emptied > 16 && emptied * 2 > steps.size()) {
            steps.erase(std::remove_if(steps.begin(), steps.end(), [](const GroupPtr& g) { return g->live == 0; }),
                        steps.end());
            emptied = 0;
        }
    }
};

enum class Mode { Normal, Undoing, Redoing };

// Calls taken out of the manager are destroyed only after the manager's state is whole
// again: destroying a call can destroy the object it owned, whose destructor may come back
// here (removeAllActionsWithTarget).
using Graveyard = std::vector<UndoManager::Action>;

} // namespace

struct UndoManager::Impl {
    std::vector<GroupPtr> open;   // open[0] is the outermost open group
    bool automaticOpen = false;   // open[0] is the automatic group
    Stack undoStack;
    Stack redoStack;
    int disabled = 0;
    int gestureDepth = 0;
    std::size_t gestureBase = 0; // explicit groups open when the gesture began
    Mode mode = Mode::Normal;
    Group* performing = nullptr; // the step being undone or redone
    // The most recently registered live call of each target.
    std::unordered_map<const void*, Entry*> byTarget;

    void link(Entry& e)
    {
        e.live = true;
        e.previous = nullptr;
        const auto [it, inserted] = byTarget.try_emplace(e.target, &e);
        e.next = inserted ? nullptr : it->second;
        if (!inserted) {
            it->second->previous = &e;
            it->second = &e;
        }
    }

    // Takes the call out of its group and of the index; its group keeps its place.
    void unlink(Entry& e)
    {
        if (!e.live)
            return;
        e.live = false;
        if (e.next)
            e.next->previous = e.previous;
        if (e.previous) {
            e.previous->next = e.next;
        } else if (e.next) {
            byTarget[e.target] = e.next;
        } else {
            byTarget.erase(e.target);
        }
        e.previous = e.next = nullptr;
        if (e.group && e.group->live > 0 && --e.group->live == 0 && e.group->stack)
            ++e.group->stack->emptied;
    }

    void bury(Graveyard& graveyard, Entry& e)
    {
        unlink(e);
        if (e.action)
            graveyard.push_back(std::move(e.action));
        e.action = nullptr;
    }

    void bury(Graveyard& graveyard, Group& g)
    {
        for (auto& e : g.actions)
            bury(graveyard, *e);
        g.actions.clear();
    }

    void bury(Graveyard& graveyard, Stack& stack)
    {
        for (auto& g : stack.steps) {
            g->stack = nullptr;
            bury(graveyard, *g);
        }
        stack.steps.clear();
        stack.emptied = 0;
    }

    // Moves the live calls of from to the end of to, in order.
    static void append(Group& to, Group& from)
    {
        to.actions.reserve(to.actions.size() + from.live);
        for (auto& e : from.actions) {
            if (!e->live)
                continue;
            e->group = &to;
            ++to.live;
            to.actions.push_back(std::move(e));
        }
        from.actions.clear();
        from.live = 0;
    }

    // Groups that beginUndoGrouping did not open: the automatic group, or the group that
    // undo or redo builds.
    std::size_t baseLevel() const { return (automaticOpen || mode != Mode::Normal) ? 1 : 0; }

    bool onlyAutomaticOpen() const { return automaticOpen && open.size() == 1; }

    void openGroup(std::string name = {}) { open.push_back(std::make_unique<Group>(std::move(name))); }

    void closeAutomatic()
    {
        GroupPtr g = std::move(open.back());
        open.pop_back();
        automaticOpen = false;
        if (g->live > 0)
            undoStack.push(std::move(g));
    }

    // Folds every open group into the outermost and closes it into stack.
    void closeAll(Stack& stack, const std::string* forcedName)
    {
        while (open.size() > 1) {
            GroupPtr inner = std::move(open.back());
            open.pop_back();
            append(*open.back(), *inner);
        }
        if (open.empty())
            return;
        GroupPtr g = std::move(open.back());
        open.pop_back();
        automaticOpen = false;
        if (forcedName)
            g->name = *forcedName;
        if (g->live > 0)
            stack.push(std::move(g));
    }

    void prepareForUndoOrRedo(const char* operation)
    {
        if (mode != Mode::Normal)
            PLATFORM_FAIL(std::string(operation) + " while an undo or redo is running");
        if (onlyAutomaticOpen())
            closeAutomatic();
        else if (!open.empty())
            PLATFORM_FAIL(std::string(operation) + " with an undo group still open");
    }

    // Performs the calls of step in reverse order inside a new group that ends on target.
    // When a call throws, the step built so far goes to target and the calls not yet
    // performed go back to source as a step of their own, so nothing is lost.
    void perform(GroupPtr step, Mode how, Stack& source, Stack& target)
    {
        Graveyard graveyard;
        mode = how;
        openGroup(step->name);
        performing = step.get();
        std::size_t next = step->actions.size();
        try {
            while (next > 0) {
                --next;
                Entry& e = *step->actions[next];
                if (!e.live)
                    continue; // taken out meanwhile
                Action call = std::move(e.action);
                e.action = nullptr;
                unlink(e);
                if (call)
                    call();
                graveyard.push_back(std::move(call));
            }
        } catch (...) {
            performing = nullptr;
            closeAll(target, &step->name);
            mode = Mode::Normal;
            auto rest = std::make_unique<Group>(step->name);
            for (std::size_t i = 0; i < next; ++i) {
                Entry& e = *step->actions[i];
                if (!e.live)
                    continue;
                e.group = rest.get();
                ++rest->live;
                rest->actions.push_back(std::move(step->actions[i]));
            }
            if (rest->live > 0)
                source.push(std::move(rest));
            throw;
        }
        performing = nullptr;
        closeAll(target, &step->name);
        mode = Mode::Normal;
    }
};

UndoManager::UndoManager()
    : impl_(std::make_unique<Impl>())
{
}

UndoManager::~UndoManager()
{
    // Calls destroyed here may reach back into this manager; let them find it empty.
    auto& d = *impl_;
    Graveyard graveyard;
    d.bury(graveyard, d.undoStack);
    d.bury(graveyard, d.redoStack);
    for (auto& g : d.open)
        d.bury(graveyard, *g);
    d.open.clear();
    graveyard.clear();
}

void UndoManager::registerUndo(const void* target, Action action)
{
    auto& d = *impl_;
    if (d.disabled > 0 || !action)
        return;
    if (d.open.empty()) {
        // Only in normal mode: undo and redo always have their own group open.
        d.openGroup();
        d.automaticOpen = true;
    }
    Group& group = *d.open.back();
    auto entry = std::make_unique<Entry>();
    entry->target = target;
    entry->action = std::move(action);
    entry->group = &group;
    d.link(*entry);
    ++group.live;
    group.actions.push_back(std::move(entry));
    if (d.mode == Mode::Normal && !d.redoStack.empty()) {
        Graveyard graveyard;
        d.bury(graveyard, d.redoStack);
    }
}

void UndoManager::setActionName(std::string name)
{
    auto& d = *impl_;
    if (d.mode != Mode::Normal || d.disabled > 0)
        return;
    // Changes name their step before they register, so a name opens the event's group.
    if (d.open.empty()) {
        d.openGroup();
        d.automaticOpen = true;
    }
    d.open.front()->name = std::move(name);
}

void UndoManager::disableUndoRegistration()
{
    ++impl_->disabled;
}

void UndoManager::enableUndoRegistration()
{
    if (impl_->disabled == 0)
        PLATFORM_FAIL("enableUndoRegistration without a matching disableUndoRegistration");
    --impl_->disabled;
}

bool UndoManager::isUndoRegistrationEnabled() const
{
    return impl_->disabled == 0;
}

void UndoManager::beginUndoGrouping()
{
    auto& d = *impl_;
    if (d.open.empty() && d.mode == Mode::Normal) {
        d.openGroup();
        d.automaticOpen = true;
    }
    d.openGroup();
}

void UndoManager::endUndoGrouping()
{
    auto& d = *impl_;
    if (d.open.size() <= d.baseLevel())
        PLATFORM_FAIL("endUndoGrouping without a matching beginUndoGrouping");
    GroupPtr inner = std::move(d.open.back());
    d.open.pop_back();
    Impl::append(*d.open.back(), *inner);
}

int UndoManager::groupingLevel() const
{
    return static_cast<int>(impl_->open.size());
}

void UndoManager::beginGesture()
{
    auto& d = *impl_;
    if (d.gestureDepth++ > 0)
        return;
    // A press is a new event: what earlier events of this loop pass registered is a step
    // of its own.
    if (d.mode == Mode::Normal && d.onlyAutomaticOpen())
        d.closeAutomatic();
    d.gestureBase = d.open.size() - (d.automaticOpen ? 1 : 0);
}

void UndoManager::endGesture()
{
    auto& d = *impl_;
    if (d.gestureDepth == 0)
        return;
    if (--d.gestureDepth > 0 || d.mode != Mode::Normal)
        return;
    const std::size_t base = d.gestureBase + (d.automaticOpen ? 1 : 0);
    if (d.open.size() > base) {
        // An operation that ended early (an exception) left its groups open; without this
        // every later change would join one endless step.
        log::warning("undo groups left open by a gesture were closed");
        while (d.open.size() > base)
            endUndoGrouping();
    }
    if (d.onlyAutomaticOpen())
        d.closeAutomatic();
}

bool UndoManager::isInGesture() const
{
    return impl_->gestureDepth > 0;
}

void UndoManager::runLoopWillBlock()
{
    auto& d = *impl_;
    if (d.mode == Mode::Normal && d.gestureDepth == 0 && d.onlyAutomaticOpen())
        d.closeAutomatic();
}

void UndoManager::undo()
{
    auto& d = *impl_;
    d.prepareForUndoOrRedo("undo");
    if (d.undoStack.empty())
        return;
    d.perform(d.undoStack.pop(), Mode::Undoing, d.undoStack, d.redoStack);
}

void UndoManager::redo()
{
    auto& d = *impl_;
    d.prepareForUndoOrRedo("redo");
    if (d.redoStack.empty())
        return;
    d.perform(d.redoStack.pop(), Mode::Redoing, d.redoStack, d.undoStack);
}

bool UndoManager::canUndo() const
{
    const auto& d = *impl_;
    if (d.mode != Mode::Normal)
        return false;
    if (d.onlyAutomaticOpen())
        return d.open.front()->live > 0 || !d.undoStack.empty();
    return d.open.empty() && !d.undoStack.empty();
}

bool UndoManager::canRedo() const
{
    const auto& d = *impl_;
    if (d.mode != Mode::Normal)
        return false;
    return (d.open.empty() || d.onlyAutomaticOpen()) && !d.redoStack.empty();
}

bool UndoManager::isUndoing() const
{
    return impl_->mode == Mode::Undoing;
}

bool UndoManager::isRedoing() const
{
    return impl_->mode == Mode::Redoing;
}

std::string UndoManager::undoActionName() const
{
    const auto& d = *impl_;
    if (d.onlyAutomaticOpen() && d.open.front()->live > 0)
        return d.open.front()->name;
    return d.undoStack.empty() ? std::string() : d.undoStack.top().name;
}

std::string UndoManager::redoActionName() const
{
    const auto& d = *impl_;
    return d.redoStack.empty() ? std::string() : d.redoStack.top().name;
}

std::size_t UndoManager::undoStepCount() const
{
    return impl_->undoStack.count();
}

std::size_t UndoManager::redoStepCount() const
{
    return impl_->redoStack.count();
}

void UndoManager::removeAllActions()
{
    auto& d = *impl_;
    Graveyard graveyard;
    d.bury(graveyard, d.undoStack);
    d.bury(graveyard, d.redoStack);
    for (auto& g : d.open)
        d.bury(graveyard, *g);
    if (d.performing) {
        // Positions matter to the running undo: only empty the calls.
        for (auto& e : d.performing->actions)
            d.bury(graveyard, *e);
    }
}

void UndoManager::removeAllActionsWithTarget(const void* target)
{
    auto& d = *impl_;
    Graveyard graveyard;
    const auto found = d.byTarget.find(target);
    if (found == d.byTarget.end())
        return;
    std::vector<Group*> touched;
    for (Entry* e = found->second; e;) {
        Entry* const next = e->next;
        Group* const g = e->group;
        if (!g->touched) {
            g->touched = true;
            touched.push_back(g);
        }
        d.bury(graveyard, *e);
        e = next;
    }
    // The empty places left are cleared once they outnumber the calls, except in the step
    // being performed, whose positions the running undo walks.
    for (Group* g : touched) {
        g->touched = false;
        if (g == d.performing || g->actions.size() < 2 * g->live + 16)
            continue;
        g->actions.erase(std::remove_if(g->actions.begin(), g->actions.end(),
                                        [](const std::unique_ptr<Entry>& e) { return !e->live; }),
                         g->actions.end());
    }
    d.undoStack.tidy();
    d.redoStack.tidy();
}

} // namespace platform
