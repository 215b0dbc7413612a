#include "platform/foundation/UndoManager.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/ProgrammingError.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct Entry {
    const void* target;
    UndoManager::Action action;
};

// Nested groups are folded into their parent when they close, so a group is a flat list
// of calls in registration order. Only the outermost group's name counts.
struct Group {
    std::vector<Entry> actions;
    std::string name;
};

enum class Mode { Normal, Undoing, Redoing };

// Calls taken out of the manager are destroyed only after the manager's state is whole
// again: destroying a call can destroy the object it owned, whose destructor may come back
// here (removeAllActionsWithTarget).
using Graveyard = std::vector<UndoManager::Action>;

void bury(Graveyard& graveyard, std::vector<Entry>& entries)
{
    for (auto& e : entries) {
        if (e.action)
            graveyard.push_back(std::move(e.action));
    }
    entries.clear();
}

void bury(Graveyard& graveyard, std::vector<Group>& groups)
{
    for (auto& g : groups)
        bury(graveyard, g.actions);
    groups.clear();
}

} // namespace

struct UndoManager::Impl {
    std::vector<Group> open;      // open[0] is the outermost open group
    bool automaticOpen = false;   // open[0] is the automatic group
    std::vector<Group> undoStack; // back() is the next step to undo
    std::vector<Group> redoStack;
    int disabled = 0;
    int gestureDepth = 0;
    std::size_t gestureBase = 0; // explicit groups open when the gesture began
    Mode mode = Mode::Normal;
    std::vector<Entry>* performing = nullptr; // the calls of the step being undone or redone

    // Groups that beginUndoGrouping did not open: the automatic group, or the group that
    // undo or redo builds.
    std::size_t baseLevel() const { return (automaticOpen || mode != Mode::Normal) ? 1 : 0; }

    bool onlyAutomaticOpen() const { return automaticOpen && open.size() == 1; }

    void closeAutomatic()
    {
        Group g = std::move(open.back());
        open.pop_back();
        automaticOpen = false;
        if (!g.actions.empty())
            undoStack.push_back(std::move(g));
    }

    // Folds every open group into the outermost and closes it into stack.
    void closeAll(std::vector<Group>& stack, const std::string* forcedName)
    {
        while (open.size() > 1) {
            Group inner = std::move(open.back());
            open.pop_back();
            for (auto& e : inner.actions)
                open.back().actions.push_back(std::move(e));
        }
        if (open.empty())
            return;
        Group g = std::move(open.back());
        open.pop_back();
        automaticOpen = false;
        if (forcedName)
            g.name = *forcedName;
        if (!g.actions.empty())
            stack.push_back(std::move(g));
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
    void perform(Group step, Mode how, std::vector<Group>& source, std::vector<Group>& target)
    {
        Graveyard graveyard;
        mode = how;
        open.push_back(Group{{}, step.name});
        performing = &step.actions;
        std::size_t next = step.actions.size();
        try {
            while (next > 0) {
                --next;
                Action call = std::move(step.actions[next].action);
                step.actions[next].action = nullptr;
                if (call)
                    call();
                graveyard.push_back(std::move(call));
            }
        } catch (...) {
            performing = nullptr;
            closeAll(target, &step.name);
            mode = Mode::Normal;
            Group rest{{}, step.name};
            for (std::size_t i = 0; i < next; ++i) {
                if (step.actions[i].action)
                    rest.actions.push_back(std::move(step.actions[i]));
            }
            if (!rest.actions.empty())
                source.push_back(std::move(rest));
            throw;
        }
        performing = nullptr;
        closeAll(target, &step.name);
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
    Graveyard graveyard;
    bury(graveyard, impl_->undoStack);
    bury(graveyard, impl_->redoStack);
    bury(graveyard, impl_->open);
    graveyard.clear();
}

void UndoManager::registerUndo(const void* target, Action action)
{
    auto& d = *impl_;
    if (d.disabled > 0 || !action)
        return;
    if (d.open.empty()) {
        // Only in normal mode: undo and redo always have their own group open.
        d.open.push_back(Group{});
        d.automaticOpen = true;
    }
    d.open.back().actions.push_back(Entry{target, std::move(action)});
    if (d.mode == Mode::Normal && !d.redoStack.empty()) {
        Graveyard graveyard;
        bury(graveyard, d.redoStack);
    }
}

void UndoManager::setActionName(std::string name)
{
    auto& d = *impl_;
    if (d.mode != Mode::Normal || d.disabled > 0)
        return;
    // Changes name their step before they register, so a name opens the event's group.
    if (d.open.empty()) {
        d.open.push_back(Group{});
        d.automaticOpen = true;
    }
    d.open.front().name = std::move(name);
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
        d.open.push_back(Group{});
        d.automaticOpen = true;
    }
    d.open.push_back(Group{});
}

void UndoManager::endUndoGrouping()
{
    auto& d = *impl_;
    if (d.open.size() <= d.baseLevel())
        PLATFORM_FAIL("endUndoGrouping without a matching beginUndoGrouping");
    Group inner = std::move(d.open.back());
    d.open.pop_back();
    auto& parent = d.open.back().actions;
    for (auto& e : inner.actions)
        parent.push_back(std::move(e));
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
    Group step = std::move(d.undoStack.back());
    d.undoStack.pop_back();
    d.perform(std::move(step), Mode::Undoing, d.undoStack, d.redoStack);
}

void UndoManager::redo()
{
    auto& d = *impl_;
    d.prepareForUndoOrRedo("redo");
    if (d.redoStack.empty())
        return;
    Group step = std::move(d.redoStack.back());
    d.redoStack.pop_back();
    d.perform(std::move(step), Mode::Redoing, d.redoStack, d.undoStack);
}

bool UndoManager::canUndo() const
{
    const auto& d = *impl_;
    if (d.mode != Mode::Normal)
        return false;
    if (d.onlyAutomaticOpen())
        return !d.open.front().actions.empty() || !d.undoStack.empty();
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
    if (d.onlyAutomaticOpen() && !d.open.front().actions.empty())
        return d.open.front().name;
    return d.undoStack.empty() ? std::string() : d.undoStack.back().name;
}

std::string UndoManager::redoActionName() const
{
    const auto& d = *impl_;
    return d.redoStack.empty() ? std::string() : d.redoStack.back().name;
}

std::size_t UndoManager::undoStepCount() const
{
    return impl_->undoStack.size();
}

std::size_t UndoManager::redoStepCount() const
{
    return impl_->redoStack.size();
}

void UndoManager::removeAllActions()
{
    auto& d = *impl_;
    Graveyard graveyard;
    bury(graveyard, d.undoStack);
    bury(graveyard, d.redoStack);
    for (auto& g : d.open)
        bury(graveyard, g.actions);
    if (d.performing) {
        for (auto& e : *d.performing) {
            if (e.action)
                graveyard.push_back(std::move(e.action));
            e.action = nullptr;
        }
    }
}

void UndoManager::removeAllActionsWithTarget(const void* target)
{
    auto& d = *impl_;
    Graveyard graveyard;
    auto strip = [&](std::vector<Entry>& entries) {
        auto keep = entries.begin();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->target == target) {
                if (it->action)
                    graveyard.push_back(std::move(it->action));
            } else {
                if (keep != it)
                    *keep = std::move(*it);
                ++keep;
            }
        }
        entries.erase(keep, entries.end());
    };
    auto stripStack = [&](std::vector<Group>& stack) {
        for (auto& g : stack)
            strip(g.actions);
        stack.erase(std::remove_if(stack.begin(), stack.end(),
                                   [](const Group& g) { return g.actions.empty(); }),
                    stack.end());
    };
    stripStack(d.undoStack);
    stripStack(d.redoStack);
    for (auto& g : d.open)
        strip(g.actions);
    if (d.performing) {
        // Positions matter to the running undo: only empty the calls.
        for (auto& e : *d.performing) {
            if (e.target == target && e.action) {
                graveyard.push_back(std::move(e.action));
                e.action = nullptr;
            }
        }
    }
}

} // namespace platform
