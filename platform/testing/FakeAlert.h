#pragma once
// Test backend of Alert: records every alert and answers scripted button indexes in order
// (when the script is used up: the fallback answer, -1 "closed" unless set).
#include "platform/desktop/Alert.h"

#include <deque>
#include <vector>

namespace platform::testing {

class FakeAlert final : public Alert {
public:
    int runModal(const AlertRequest& request) override
    {
        shown_.push_back(request);
        if (answers_.empty())
            return fallback_;
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    // The next alert answers `button` (0 the first button).
    void answer(int button) { answers_.push_back(button); }
    void setFallbackAnswer(int button) { fallback_ = button; }
    const std::vector<AlertRequest>& shown() const { return shown_; }

private:
    std::deque<int> answers_;
    int fallback_ = -1;
    std::vector<AlertRequest> shown_;
};

} // namespace platform::testing
