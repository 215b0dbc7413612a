#pragma once
// Test backend of DesktopWindows: keeps the hints like the real backends (re-applied after
// every show) and records every hint it applies and every restacking call.
#include "platform/desktop/WindowHintKeeper.h"

#include <QPointer>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::testing {

class FakeDesktopWindows final : public WindowHintKeeper {
public:
    struct Applied {
        const QWindow* window;
        WindowHint hint;
        bool on;
        friend bool operator==(const Applied&, const Applied&) = default;
    };
    struct Restack {
        const QWindow* window;
        bool raised; // else lowered
        friend bool operator==(const Restack&, const Restack&) = default;
    };

    std::string_view backendName() const override { return "fake"; }
    void raise(QWindow& window) override { restacks_.push_back({&window, true}); }
    void lower(QWindow& window) override { restacks_.push_back({&window, false}); }
    std::optional<bool> compositingManagerRunning() const override { return compositing_; }

    void setCompositingManagerRunning(std::optional<bool> running) { compositing_ = running; }

    // What the window manager answers to the next checks of its stacking, one answer each;
    // past them it cannot tell.
    void setStackingAnswers(std::vector<bool> answers) { stackingAnswers_ = std::move(answers); }
    std::optional<bool> stackedBottomToTop(const std::vector<QWindow*>&) const override
    {
        ++stackingChecks_;
        if (stackingAnswers_.empty())
            return std::nullopt;
        const bool answer = stackingAnswers_.front();
        stackingAnswers_.erase(stackingAnswers_.begin());
        return answer;
    }
    int stackingChecks() const { return stackingChecks_; }

    const std::vector<Applied>& applied() const { return applied_; }
    // Applied hints of one kind for one window, in order.
    std::vector<bool> appliedValues(const QWindow& window, WindowHint hint) const;
    const std::vector<Restack>& restacks() const { return restacks_; }
    // The windows raised, in order.
    std::vector<const QWindow*> raised() const;
    void clear();

protected:
    void applyHint(QWindow& window, WindowHint hint, bool on) override { applied_.push_back({&window, hint, on}); }

private:
    std::optional<bool> compositing_ = true;
    mutable std::vector<bool> stackingAnswers_;
    mutable int stackingChecks_ = 0;
    std::vector<Applied> applied_;
    std::vector<Restack> restacks_;
};

} // namespace platform::testing
